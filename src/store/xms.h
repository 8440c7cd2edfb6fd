// The extended-memory cache of the output stage: the driver calls, and the
// two routines that set a section's blocks over its .TMP file and free them.
#pragma once
#include <cstdint>

#include "platform/xmsdriver.h"

namespace tilmak {

inline int16_t xms = 0;            // a driver was found (set by the output stage)
inline int16_t xmsok = 0;          // the section being written is cached
inline uint16_t xmsSource = 0;     // the .TMP file, read through as it is moved out; 0 = none
inline uint16_t xmsDest = 0;       // checks the coded chunks, which go to the file; 0 = none
inline bool xmsSourceShort = false;   // a move from xmsSource found the file cut short
inline int32_t xmsSourceLength = 0;   // bytes of xmsSource's file when it was cached
inline int32_t startlen = 0;       // graphics file position of byte 0 of xmsDest
inline int32_t xmsDestRoom = 0;    // bytes in xmsDest
inline pc::XMSentry XMSdriver = nullptr;
inline uint16_t XMSavail = 0;      // free KB as last reported
inline pc::XMSmoveStruct XMSparms;

// 0 when a driver is present, -1 when not.
int16_t InitXMS();
uint16_t XMSTotalFree();
uint16_t XMSAllocate(int32_t size);
void XMSFreeMem(uint16_t handle);
// A handle of 0 is conventional memory: its offset is then an address.
void XMSmove(uint16_t srchandle, uintptr_t srcoff, uint16_t desthandle, uintptr_t destoff, int32_t size);
// A failed call (ax 0) ends the run on its own with the error bl names.
void XMSerror(uint16_t ax, uint8_t bl);

// Allocates a block the size of the file, whose moves read the file through
// the reused window, and an output block of destroom bytes that checks the
// moves into it while the caller writes their bytes; 1 when cached, 0 (both
// handles 0) when there is no driver or too little memory for both.
int16_t CheckXMSamount(const char* filename, uint16_t* source, uint16_t* dest, int32_t destroom);
// Frees both blocks and closes the file.
void FreeXMSbuffs(uint16_t* source, uint16_t* dest);

// No driver, nothing cached: the start-up state of the cache.
void ResetXMS();

}  // namespace tilmak

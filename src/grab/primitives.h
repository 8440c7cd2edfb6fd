// Grab and blit primitives of the three adapters and their entry points.
#pragma once
#include <cstdint>

#include "core/types.h"

namespace tilmak {

inline OptStruct Optimum;
inline int16_t setbit = 0;
inline uint16_t globalx = 0, globaly = 0, globalmaxh = 0;  // stacking position
inline int16_t ScreenColor = 0;       // EGA mask background, chosen by LOAD
inline uint16_t T8whichbit = 0, T16whichbit = 0, T32whichbit = 0;

// Start-up state of the primitives and of the tile grabber's bit counters:
// stacking position, Optimum, setbit, ScreenColor, T8/T16/T32whichbit.
void ResetGrab();

// Entry points: x and width in pixels.
void DoGrab(int16_t x, int16_t y, int16_t width, int16_t height, uint32_t offset);
// The masked grabs take the grab type of the item: -BIT drops the mask of
// fully opaque tiles only.
void DoMGrab(int16_t x, int16_t y, int16_t width, int16_t height, uint32_t offset, int16_t opt, grabtype kind);
void DoBlit(int16_t x, int16_t y, int16_t width, int16_t height);
void DoMBlit(int16_t x, int16_t y, int16_t width, int16_t height, int16_t yadd, int16_t hadd);

// Adapter routines: x and width in byte columns.
void CGAgrab(int16_t x, int16_t y, int16_t width, int16_t height, uint32_t offset);
void CGAMgrab(int16_t x, int16_t y, int16_t width, int16_t height, uint32_t offset, int16_t optimize,
              grabtype kind);
void DoCGAblit(int16_t x, int16_t y, int16_t width, int16_t height);
void DoCGAMblit(int16_t x, int16_t y, int16_t width, int16_t height, int16_t yadd, int16_t hadd);
void CGAblit(int16_t x, int16_t y, int16_t width, int16_t height, const uint8_t* buffer);
void CGAMblit(int16_t x, int16_t y, int16_t width, int16_t height, const uint8_t* buffer);

void EGAgrab(int16_t x, int16_t y, int16_t width, int16_t height, uint32_t offset);
void EGAMgrab(int16_t x, int16_t y, int16_t width, int16_t height, uint32_t offset, int16_t optimize,
              grabtype kind);
void DoEGAblit(int16_t x, int16_t y, int16_t width, int16_t height);
void DoEGAMblit(int16_t x, int16_t y, int16_t width, int16_t height, int16_t yadd, int16_t hadd);
void EGAblit(int16_t x, int16_t y, int16_t width, int16_t height, const uint8_t* buffer);
void EGAMblit(int16_t x, int16_t y, int16_t width, int16_t height, const uint8_t* buffer);

void VGAgrab(int16_t x, int16_t y, int16_t width, int16_t height, uint32_t offset);
void VGAMgrab(int16_t x, int16_t y, int16_t width, int16_t height, uint32_t offset, int16_t optimize,
              grabtype kind);
void DoVGAblit(int16_t x, int16_t y, int16_t width, int16_t height);
void DoVGAMblit(int16_t x, int16_t y, int16_t width, int16_t height, int16_t yadd, int16_t hadd);
void VGAblit(int16_t x, int16_t y, int16_t width, int16_t height, const uint8_t* buffer);
void VGAMblit(int16_t x, int16_t y, int16_t width, int16_t height, const uint8_t* buffer);

}  // namespace tilmak

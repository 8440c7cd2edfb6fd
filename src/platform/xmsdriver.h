// An XMS driver of our own over host memory: what HIMEM.SYS was to the DOS
// program. Handles, sizes in KB, the error codes of the XMS standard and
// moves of even length only, so the program's cache code runs unchanged.
#pragma once
#include <cstdint>

namespace tilmak::pc {

// The registers of a driver call: function in AH, answer in AX, BL, DX.
struct XMSregs {
    uint16_t ax = 0, bx = 0, dx = 0;
    uintptr_t address = 0;   // a lock's answer: the block's address (DX:BX on the PC)
};

// The extended-memory move structure. A handle of 0 means conventional
// memory; its offset is then the address of the bytes (on DOS a far pointer).
struct XMSmoveStruct {
    uint32_t bsize;
    uint16_t shandle;
    uintptr_t soff;
    uint16_t dhandle;
    uintptr_t doff;
};

using XMSentry = void (*)(XMSregs& regs, const XMSmoveStruct* parms);

// Driver functions (AH) and error codes (BL).
enum : uint8_t {
    XMS_QUERYFREE = 0x08, XMS_ALLOCATE = 0x09, XMS_FREE = 0x0A, XMS_MOVE = 0x0B,
    XMS_LOCK = 0x0C, XMS_UNLOCK = 0x0D,
};
enum : uint8_t {
    XMS_NOTIMPLEMENTED = 0x80, XMS_OUTOFMEMORY = 0xA0, XMS_NOHANDLES = 0xA1, XMS_BADHANDLE = 0xA2,
    XMS_BADSRCHANDLE = 0xA3, XMS_BADSRCOFFSET = 0xA4, XMS_BADDESTHANDLE = 0xA5,
    XMS_BADDESTOFFSET = 0xA6, XMS_BADLENGTH = 0xA7, XMS_NOTLOCKED = 0xAA, XMS_LOCKED = 0xAB,
};

inline constexpr int XMS_MAXHANDLES = 32;

// Where a block's bytes may live instead of its own memory, so a cache over
// a file costs no more than the file. Moves are checked against the block as
// always. A block with a reader gets the bytes moved out of it from reader
// (offset, length, destination); its own memory is filled from the reader at
// its first lock or move into it. A pass-through block takes no bytes: a move
// into it is checked only, and the caller writes them where they go.
using XMSreader = void (*)(uint32_t off, uint32_t size, uint8_t* dest);
bool XMSReadThrough(uint16_t handle, XMSreader reader);
bool XMSPassThrough(uint16_t handle);

// Loads the driver with kb KB of extended memory; 0 removes it. Frees every block.
void XMSInstall(uint32_t kb);

// INT 2Fh: AX=4300h answers AL=80h when a driver is loaded; AX=4310h gives
// its entry point (nullptr without a driver).
uint8_t MultiplexXMS(uint16_t ax);
XMSentry XMSEntryPoint();

// For tests: blocks allocated now, KB free now, driver calls and blocks
// allocated since the driver was loaded.
int XMSBlocksInUse();
uint32_t XMSFreeKB();
uint32_t XMSCalls();
uint32_t XMSAllocations();

}  // namespace tilmak::pc

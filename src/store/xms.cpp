#include "store/xms.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "core/settings.h"
#include "core/state.h"
#include "core/stop.h"
#include "store/databuffer.h"

namespace tilmak {

namespace {

uint8_t Bl(const pc::XMSregs& r) { return uint8_t(r.bx & 0xFF); }

// A driver function on one handle; a failure ends the run.
pc::XMSregs HandleCall(uint8_t function, uint16_t handle) {
    pc::XMSregs r;
    r.ax = uint16_t(function << 8);
    r.dx = handle;
    XMSdriver(r, nullptr);
    XMSerror(r.ax, Bl(r));
    return r;
}

// KB a block of size bytes takes; moves are rounded up to even lengths, so
// one byte more than the data is kept in reach.
uint32_t BlockKB(int32_t size) { return (uint32_t(size) + 1 + 1023) / 1024; }

// The file behind the source block.
std::string sourceName;

// Moves out of the source block: what the file has, zeros past its end as
// in a fresh block. A file cut short since it was cached is noted.
void ReadSource(uint32_t off, uint32_t size, uint8_t* dest) {
    uint32_t have = off < uint32_t(xmsSourceLength) ? std::min(size, uint32_t(xmsSourceLength) - off) : 0;
    if (sourceName != ReaderFile()) OpenReader(sourceName.c_str());
    if (!ReadAt(int32_t(off), int32_t(have), dest)) xmsSourceShort = true;
    std::memset(dest + have, 0, size - have);
}

}  // namespace

int16_t InitXMS() {
    pc::XMSInstall(xmsFreeKB > 0 ? uint32_t(xmsFreeKB) : 0);
    if (pc::MultiplexXMS(0x4300) != 0x80) return -1;
    XMSdriver = pc::XMSEntryPoint();
    return XMSdriver ? 0 : -1;
}

uint16_t XMSTotalFree() {
    pc::XMSregs r;
    r.ax = pc::XMS_QUERYFREE << 8;
    XMSdriver(r, nullptr);
    XMSavail = r.dx;
    if (r.ax == 0 && Bl(r) != pc::XMS_OUTOFMEMORY) XMSerror(r.ax, Bl(r));
    return r.dx;
}

uint16_t XMSAllocate(int32_t size) {
    pc::XMSregs r;
    r.ax = pc::XMS_ALLOCATE << 8;
    uint32_t kb = (uint32_t(size) + 1023) / 1024;
    if (kb > 0xFFFF) XMSerror(0, pc::XMS_OUTOFMEMORY);
    r.dx = uint16_t(kb);
    XMSdriver(r, nullptr);
    XMSerror(r.ax, Bl(r));
    return r.dx;
}

void XMSFreeMem(uint16_t handle) { HandleCall(pc::XMS_FREE, handle); }

void XMSmove(uint16_t srchandle, uintptr_t srcoff, uint16_t desthandle, uintptr_t destoff, int32_t size) {
    XMSparms.bsize = (uint32_t(size) + 1) & ~uint32_t(1);
    XMSparms.shandle = srchandle;
    XMSparms.soff = srcoff;
    XMSparms.dhandle = desthandle;
    XMSparms.doff = destoff;
    pc::XMSregs r;
    r.ax = pc::XMS_MOVE << 8;
    XMSdriver(r, &XMSparms);
    XMSerror(r.ax, Bl(r));
}

void XMSerror(uint16_t ax, uint8_t bl) {
    if (ax != 0) return;
    const char* what;
    switch (bl) {
    case 0xA0: what = "Not enough Extended Memory available!"; break;
    case 0xA2: what = "Invalid handle!"; break;
    case 0xA3:
    case 0xA4:
    case 0xA5:
    case 0xA6: what = "Invalid source or dest handle/offset!"; break;
    case 0xA7: what = "Invalid length!"; break;
    default: what = "Unknown XMS Memory Error!"; break;
    }
    StopKeepingTmpFiles({std::string("XMS ERROR: ") + what + "\n"});
}

int16_t CheckXMSamount(const char* filename, uint16_t* source, uint16_t* dest, int32_t destroom) {
    *source = *dest = 0;
    if (!xms) return 0;
    // Opened here for the moves out; a section left uncached reads it as well.
    const int32_t size = OpenReader(filename);
    // Room for both blocks as they will be allocated, the output block sized
    // for the largest coded output the section can produce.
    if (uint32_t(XMSTotalFree()) < BlockKB(size) + BlockKB(destroom)) return 0;
    *source = XMSAllocate(size + 1);
    *dest = XMSAllocate(destroom + 1);
    xmsDestRoom = int32_t(BlockKB(destroom) * 1024);
    // Neither block is copied into or out of: the file is read as items
    // are moved out, and the coded chunks go out as the file path writes them.
    sourceName = filename;
    xmsSourceLength = size;
    xmsSourceShort = false;
    pc::XMSReadThrough(*source, ReadSource);
    pc::XMSPassThrough(*dest);
    return 1;
}

void FreeXMSbuffs(uint16_t* source, uint16_t* dest) {
    if (!xms || (*source == 0 && *dest == 0)) return;
    XMSFreeMem(*source);
    XMSFreeMem(*dest);
    *source = *dest = 0;
    xmsDestRoom = 0;
    if (sourceName == ReaderFile()) CloseReader();
    sourceName.clear();
}

void ResetXMS() {
    xms = 0;
    xmsok = 0;
    xmsSource = xmsDest = 0;
    startlen = 0;
    xmsDestRoom = 0;
    xmsSourceShort = false;
    xmsSourceLength = 0;
    sourceName.clear();
    XMSdriver = nullptr;
    XMSavail = 0;
    XMSparms = {};
    pc::XMSInstall(0);
}

}  // namespace tilmak

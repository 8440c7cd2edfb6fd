/*
 * Answers XMS calls from a table of blocks, each an anonymous mapping whose index is its handle. A
 * caller installs the driver, takes Driver from XMSEntryPoint and passes a function in AH; a
 * failure comes back as AX 0 with a code in BL. A block given a reader is served by it until a
 * lock or a kept move into the block makes Fill copy the bytes into the mapping.
 */
#include "platform/xmsdriver.h"

#include <sys/mman.h>

#include <cstring>

namespace tilmak::pc {

namespace {

bool installed = false;
uint32_t totalKB = 0;
uint32_t calls = 0;
uint32_t allocations = 0;
// A block is memory mapped for it, never cleared or touched by us: pages
// nothing is moved into cost nothing.
struct Block {
    uint8_t* bytes = nullptr;
    size_t size = 0;
    int locks = 0;   // a locked block stays where it is and cannot be freed
    XMSreader reader = nullptr;   // its bytes until they are needed in memory
    bool pass = false;            // moves into it are checked, not kept
};

// A size of 0 succeeds without a mapping, as mmap refuses that length; bytes then stays null.
bool Map(Block& b, size_t size) {
    b.size = size;
    if (size == 0) return true;
    void* p = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) return false;
    b.bytes = static_cast<uint8_t*>(p);
    return true;
}

// Resets the whole slot, so that no reader, pass mark or lock count reaches the handle's next
// owner.
void Unmap(Block& b) {
    if (b.bytes) ::munmap(b.bytes, b.size);
    b = Block{};
}
Block blocks[XMS_MAXHANDLES + 1];   // index = handle; 0 unused
bool used[XMS_MAXHANDLES + 1];

// Sizes are whole KB and an allocation never exceeds what is free, so the subtraction cannot wrap.
uint32_t FreeNow() {
    uint32_t inuse = 0;
    for (int h = 1; h <= XMS_MAXHANDLES; h++)
        if (used[h]) inuse += uint32_t(blocks[h].size / 1024);
    return totalKB - inuse;
}

// BH is kept: bx 0x1234 with code 0xA2 becomes 0x12A2.
void Fail(XMSregs& r, uint8_t code) {
    r.ax = 0;
    r.bx = (r.bx & 0xFF00) | code;
}

bool ValidHandle(uint16_t h) { return h >= 1 && h <= XMS_MAXHANDLES && used[h]; }

// The block's own memory takes what its reader holds, once.
void Fill(Block& b) {
    if (!b.reader) return;
    XMSreader reader = b.reader;
    // From here on moves out read the mapping, which may come to differ from what the reader
    // holds.
    b.reader = nullptr;
    if (b.size) reader(0, uint32_t(b.size), b.bytes);
}

// Where a move reads or writes; nullptr when the range leaves its block.
uint8_t* Address(uint16_t handle, uintptr_t off, uint32_t size) {
    if (handle == 0) return reinterpret_cast<uint8_t*>(off);
    Block& b = blocks[handle];
    // Subtracting avoids an overflow of off + size: in a 1024-byte block, off 1000 with size 24
    // passes and size 26 fails.
    if (off > b.size || size > b.size - off) return nullptr;
    return b.bytes + off;
}

void Driver(XMSregs& r, const XMSmoveStruct* parms) {
    calls++;
    switch (r.ax >> 8) {
    case XMS_QUERYFREE: {
        // Version 2 answers in 16 bits; the memory is never fragmented here.
        uint32_t kb = FreeNow();
        // 70000 KB free is answered as 65535.
        if (kb > 0xFFFF) kb = 0xFFFF;
        r.dx = uint16_t(kb);
        r.ax = uint16_t(kb);
        if (kb == 0) Fail(r, XMS_OUTOFMEMORY);
        return;
    }
    case XMS_ALLOCATE: {
        int h = 1;
        while (h <= XMS_MAXHANDLES && used[h]) h++;
        if (h > XMS_MAXHANDLES) return Fail(r, XMS_NOHANDLES);
        if (r.dx > FreeNow()) return Fail(r, XMS_OUTOFMEMORY);
        if (!Map(blocks[h], size_t(r.dx) * 1024)) return Fail(r, XMS_OUTOFMEMORY);
        used[h] = true;
        allocations++;
        r.ax = 1;
        r.dx = uint16_t(h);
        return;
    }
    case XMS_FREE:
        if (!ValidHandle(r.dx)) return Fail(r, XMS_BADHANDLE);
        if (blocks[r.dx].locks) return Fail(r, XMS_LOCKED);
        used[r.dx] = false;
        Unmap(blocks[r.dx]);
        r.ax = 1;
        return;
    case XMS_MOVE: {
        const XMSmoveStruct& m = *parms;
        if (m.bsize & 1) return Fail(r, XMS_BADLENGTH);
        if (m.shandle != 0 && !ValidHandle(m.shandle)) return Fail(r, XMS_BADSRCHANDLE);
        uint8_t* src = Address(m.shandle, m.soff, m.bsize);
        if (!src) return Fail(r, XMS_BADSRCOFFSET);
        if (m.dhandle != 0 && !ValidHandle(m.dhandle)) return Fail(r, XMS_BADDESTHANDLE);
        uint8_t* dst = Address(m.dhandle, m.doff, m.bsize);
        if (!dst) return Fail(r, XMS_BADDESTOFFSET);
        r.ax = 1;
        // Tested only after handles and ranges, so even a move that copies nothing reports bad
        // parameters.
        if (m.bsize == 0 || (m.dhandle != 0 && blocks[m.dhandle].pass)) return;
        // Must come before the copy, or a later Fill would overwrite the moved bytes. Within one
        // block it also clears the source's reader, leaving memmove to handle any overlap.
        if (m.dhandle != 0) Fill(blocks[m.dhandle]);
        if (m.shandle != 0 && blocks[m.shandle].reader) return blocks[m.shandle].reader(uint32_t(m.soff), m.bsize, dst);
        std::memmove(dst, src, m.bsize);
        return;
    }
    case XMS_LOCK:
        if (!ValidHandle(r.dx)) return Fail(r, XMS_BADHANDLE);
        // The caller will use the raw address, which a reader cannot serve, so the bytes must be
        // in memory first. Locks are counted: two locks need two unlocks before the block can be
        // freed.
        Fill(blocks[r.dx]);
        blocks[r.dx].locks++;
        r.address = reinterpret_cast<uintptr_t>(blocks[r.dx].bytes);
        r.ax = 1;
        return;
    case XMS_UNLOCK:
        if (!ValidHandle(r.dx)) return Fail(r, XMS_BADHANDLE);
        if (!blocks[r.dx].locks) return Fail(r, XMS_NOTLOCKED);
        blocks[r.dx].locks--;
        r.ax = 1;
        return;
    default:
        return Fail(r, XMS_NOTIMPLEMENTED);
    }
}

}  // namespace

// Blocks go even while locked, so addresses from earlier locks end here.
void XMSInstall(uint32_t kb) {
    for (int h = 0; h <= XMS_MAXHANDLES; h++) {
        Unmap(blocks[h]);
        used[h] = false;
    }
    installed = kb > 0;
    totalKB = kb;
    calls = 0;
    allocations = 0;
}

bool XMSReadThrough(uint16_t handle, XMSreader reader) {
    if (!installed || !ValidHandle(handle)) return false;
    blocks[handle].reader = reader;
    return true;
}

// The mark lasts until the block is freed. Moves out still use the reader or the mapping.
bool XMSPassThrough(uint16_t handle) {
    if (!installed || !ValidHandle(handle)) return false;
    blocks[handle].pass = true;
    return true;
}

uint8_t MultiplexXMS(uint16_t ax) {
    // Other calls get their own AL back: 0x4310 returns 0x10.
    if (ax == 0x4300) return installed ? 0x80 : 0x00;
    return uint8_t(ax);
}

XMSentry XMSEntryPoint() { return installed ? &Driver : nullptr; }

int XMSBlocksInUse() {
    int n = 0;
    for (int h = 1; h <= XMS_MAXHANDLES; h++) n += used[h];
    return n;
}

uint32_t XMSFreeKB() { return installed ? FreeNow() : 0; }
uint32_t XMSCalls() { return calls; }
uint32_t XMSAllocations() { return allocations; }

}  // namespace tilmak::pc

// The XMS driver over host memory.
#include <gtest/gtest.h>

#include <cstring>

#include "platform/xmsdriver.h"

namespace tilmak {
namespace {

using pc::XMSregs;

// Drives the XMS driver through its entry point, the way a program would with registers. Call puts
// the function number in AH and an argument in DX; AX comes back as 1 for success, or as 0 with an
// error code in the low byte of BX. A handle from an allocation is then passed on to moves, locks
// and frees. The driver's state is shared by the whole program, so each test first installs the
// amount of memory it needs. Call must not be used after an install of 0, because the entry point
// is then null.
XMSregs Call(uint8_t fn, uint16_t dx = 0, const pc::XMSmoveStruct* m = nullptr) {
    XMSregs r;
    r.ax = uint16_t(fn << 8);
    r.dx = dx;
    pc::XMSEntryPoint()(r, m);
    return r;
}

TEST(XmsDriver, AbsentWhenInstalledWithNoMemory) {
    pc::XMSInstall(0);
    EXPECT_EQ(pc::MultiplexXMS(0x4300), 0x00);
    EXPECT_EQ(pc::XMSEntryPoint(), nullptr);
    pc::XMSInstall(64);
    EXPECT_EQ(pc::MultiplexXMS(0x4300), 0x80);
    EXPECT_NE(pc::XMSEntryPoint(), nullptr);
}

TEST(XmsDriver, AllocatesInKbAndRefusesWhatIsNotFree) {
    pc::XMSInstall(100);
    XMSregs q = Call(pc::XMS_QUERYFREE);
    EXPECT_EQ(q.ax, 100);
    EXPECT_EQ(q.dx, 100);
    XMSregs a = Call(pc::XMS_ALLOCATE, 60);
    ASSERT_EQ(a.ax, 1);
    uint16_t h = a.dx;
    // 60 of the 100 KB are taken, so 40 remain. Asking for 41 and then 40 tests both sides of that
    // limit, and the refused request must not use up any memory.
    EXPECT_EQ(Call(pc::XMS_QUERYFREE).dx, 40);
    XMSregs b = Call(pc::XMS_ALLOCATE, 41);
    EXPECT_EQ(b.ax, 0);
    EXPECT_EQ(b.bx & 0xFF, pc::XMS_OUTOFMEMORY);
    EXPECT_EQ(Call(pc::XMS_ALLOCATE, 40).ax, 1);
    XMSregs none = Call(pc::XMS_QUERYFREE);   // nothing left: AX 0 with A0h
    EXPECT_EQ(none.ax, 0);
    EXPECT_EQ(none.bx & 0xFF, pc::XMS_OUTOFMEMORY);
    EXPECT_EQ(Call(pc::XMS_FREE, h).ax, 1);
    XMSregs again = Call(pc::XMS_FREE, h);
    EXPECT_EQ(again.ax, 0);
    EXPECT_EQ(again.bx & 0xFF, pc::XMS_BADHANDLE);
    // The block of 40 KB is still held, so 100 - 40 = 60 KB are free. The second free of h must
    // not add its 60 KB again.
    EXPECT_EQ(pc::XMSFreeKB(), 60u);
}

TEST(XmsDriver, QueryReportsAtMost16Bits) {
    // 200000 does not fit in DX. Plain truncation would report 3392 KB, so the driver has to clamp
    // the figure to 65535.
    pc::XMSInstall(200000);
    EXPECT_EQ(Call(pc::XMS_QUERYFREE).dx, 0xFFFF);
}

TEST(XmsDriver, MovesChecked) {
    pc::XMSInstall(8);
    uint16_t h = Call(pc::XMS_ALLOCATE, 1).dx;
    uint8_t buf[16] = {1, 2, 3, 4, 5, 6, 7, 8};
    // Handle 0 stands for host memory, and its offset is then a whole pointer; with another handle
    // the offset counts from the start of that block. The block here is 1024 bytes: 1016 + 8 ends
    // exactly at its end, while 1018 + 8 and 1020 + 8 go past it. An odd length is refused even
    // where the range fits.
    struct Case {
        uint32_t size;
        uint16_t sh;
        uintptr_t so;
        uint16_t dh;
        uintptr_t doff;
        uint8_t error;   // 0: accepted
    } cases[] = {
        {8, 0, reinterpret_cast<uintptr_t>(buf), h, 1016, 0},
        {7, 0, reinterpret_cast<uintptr_t>(buf), h, 0, pc::XMS_BADLENGTH},
        {8, 0, reinterpret_cast<uintptr_t>(buf), h, 1018, pc::XMS_BADDESTOFFSET},
        {8, 0, reinterpret_cast<uintptr_t>(buf), 9, 0, pc::XMS_BADDESTHANDLE},
        {8, h, 1020, 0, reinterpret_cast<uintptr_t>(buf), pc::XMS_BADSRCOFFSET},
        {8, 7, 0, 0, reinterpret_cast<uintptr_t>(buf), pc::XMS_BADSRCHANDLE},
    };
    for (const Case& c : cases) {
        pc::XMSmoveStruct m{c.size, c.sh, c.so, c.dh, c.doff};
        XMSregs r = Call(pc::XMS_MOVE, 0, &m);
        if (c.error) {
            EXPECT_EQ(r.ax, 0) << int(c.error);
            EXPECT_EQ(r.bx & 0xFF, c.error);
        } else {
            EXPECT_EQ(r.ax, 1);
        }
    }
    // Reads the last 8 bytes after all the refused moves. Had the move to 1018 copied even the
    // part that fits, these bytes would no longer match.
    uint8_t back[8] = {};
    pc::XMSmoveStruct m{8, h, 1016, 0, reinterpret_cast<uintptr_t>(back)};
    ASSERT_EQ(Call(pc::XMS_MOVE, 0, &m).ax, 1);
    EXPECT_EQ(std::memcmp(back, buf, 8), 0);
}

// A locked block is at the address the lock gives and cannot be freed until
// it is unlocked as often as it was locked.
TEST(XmsDriver, LockGivesTheBlockAndHoldsIt) {
    pc::XMSInstall(8);
    uint16_t h = Call(pc::XMS_ALLOCATE, 1).dx;
    uint8_t buf[4] = {7, 6, 5, 4};
    pc::XMSmoveStruct m{4, 0, reinterpret_cast<uintptr_t>(buf), h, 100};
    ASSERT_EQ(Call(pc::XMS_MOVE, 0, &m).ax, 1);
    XMSregs lock = Call(pc::XMS_LOCK, h);
    ASSERT_EQ(lock.ax, 1);
    EXPECT_EQ(std::memcmp(reinterpret_cast<const uint8_t*>(lock.address) + 100, buf, 4), 0);
    // Locking again gives the same address and raises the lock count to 2, which the steps below
    // depend on.
    EXPECT_EQ(Call(pc::XMS_LOCK, h).address, lock.address);
    struct Step {
        uint8_t fn;
        uint8_t error;   // 0: accepted
    } steps[] = {
        {pc::XMS_FREE, pc::XMS_LOCKED}, {pc::XMS_UNLOCK, 0}, {pc::XMS_FREE, pc::XMS_LOCKED},
        {pc::XMS_UNLOCK, 0},            {pc::XMS_UNLOCK, pc::XMS_NOTLOCKED}, {pc::XMS_FREE, 0},
        {pc::XMS_LOCK, pc::XMS_BADHANDLE},
    };
    // The count goes from 2 to 1 to 0, with a free refused at 2 and again at 1. An unlock at 0 is
    // an error and must not take the count below zero, or the free after it could fail. Once
    // freed, the handle is bad for a lock as well.
    for (const Step& s : steps) {
        XMSregs r = Call(s.fn, h);
        EXPECT_EQ(r.ax, s.error ? 0 : 1) << int(s.fn);
        if (s.error) {
            EXPECT_EQ(r.bx & 0xFF, s.error) << int(s.fn);
        }
    }
}

uint32_t readerCalls = 0;
// Each byte is the low 8 bits of its offset in the block, so offset 300 reads as 44. The call
// count shows whether the driver asked the reader or used its own memory.
void CountingReader(uint32_t off, uint32_t size, uint8_t* dest) {
    readerCalls++;
    for (uint32_t i = 0; i < size; i++) dest[i] = uint8_t(off + i);
}

// A block whose bytes are elsewhere is checked like any other: a reading
// block gives its reader's bytes, and its memory takes them at the first
// lock or move into it; a pass-through block keeps nothing moved into it.
TEST(XmsDriver, ReadAndPassThroughBlocksCheckEveryMove) {
    pc::XMSInstall(8);
    uint16_t src = Call(pc::XMS_ALLOCATE, 1).dx;
    uint16_t dst = Call(pc::XMS_ALLOCATE, 1).dx;
    ASSERT_TRUE(pc::XMSReadThrough(src, CountingReader));
    ASSERT_TRUE(pc::XMSPassThrough(dst));
    EXPECT_FALSE(pc::XMSPassThrough(9));
    readerCalls = 0;

    uint8_t back[8] = {};
    pc::XMSmoveStruct out{8, src, 300, 0, reinterpret_cast<uintptr_t>(back)};
    ASSERT_EQ(Call(pc::XMS_MOVE, 0, &out).ax, 1);
    EXPECT_EQ(back[0], uint8_t(300));
    EXPECT_EQ(back[7], uint8_t(307));
    // 1020 + 8 passes the end at 1024. The range is checked before the reader runs, so the count
    // stays at 1.
    pc::XMSmoveStruct past{8, src, 1020, 0, reinterpret_cast<uintptr_t>(back)};
    XMSregs r = Call(pc::XMS_MOVE, 0, &past);
    EXPECT_EQ(r.ax, 0);
    EXPECT_EQ(r.bx & 0xFF, pc::XMS_BADSRCOFFSET);
    EXPECT_EQ(readerCalls, 1u);

    uint8_t bytes[8] = {9, 9, 9, 9, 9, 9, 9, 9};
    pc::XMSmoveStruct in{8, 0, reinterpret_cast<uintptr_t>(bytes), dst, 1016};
    EXPECT_EQ(Call(pc::XMS_MOVE, 0, &in).ax, 1);
    pc::XMSmoveStruct over{8, 0, reinterpret_cast<uintptr_t>(bytes), dst, 1018};
    r = Call(pc::XMS_MOVE, 0, &over);
    EXPECT_EQ(r.ax, 0);
    EXPECT_EQ(r.bx & 0xFF, pc::XMS_BADDESTOFFSET);
    EXPECT_EQ(reinterpret_cast<const uint8_t*>(Call(pc::XMS_LOCK, dst).address)[1016], 0);

    // Moved into, the reading block holds its reader's bytes and the new ones.
    pc::XMSmoveStruct into{8, 0, reinterpret_cast<uintptr_t>(bytes), src, 0};
    // Only 8 bytes are moved in, but the rest of the block must hold the reader's bytes first. One
    // reader call fills it, then the new bytes go on top: offset 0 becomes 9 and offset 500 keeps
    // 244.
    ASSERT_EQ(Call(pc::XMS_MOVE, 0, &into).ax, 1);
    EXPECT_EQ(readerCalls, 2u);
    const uint8_t* mem = reinterpret_cast<const uint8_t*>(Call(pc::XMS_LOCK, src).address);
    EXPECT_EQ(mem[0], 9);
    EXPECT_EQ(mem[500], uint8_t(500));
    // The same move as at the start now comes from the block's own memory, so the reader is not
    // called a third time.
    ASSERT_EQ(Call(pc::XMS_MOVE, 0, &out).ax, 1);
    EXPECT_EQ(readerCalls, 2u);
    EXPECT_EQ(back[0], uint8_t(300));
}

}  // namespace
}  // namespace tilmak

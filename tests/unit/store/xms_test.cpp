// The program's calls into the XMS driver.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

#include "core/stop.h"
#include "core/settings.h"
#include "platform/xmsdriver.h"
#include "core/state.h"
#include "store/xms.h"
#include "support/fresh_program.h"

namespace tilmak {
namespace {

using XmsModule = test::FreshProgram;

TEST_F(XmsModule, InitFollowsTheOption) {
    xmsFreeKB = 0;
    EXPECT_EQ(InitXMS(), -1);
    xmsFreeKB = 1024;
    EXPECT_EQ(InitXMS(), 0);
    EXPECT_EQ(XMSTotalFree(), 1024);
    EXPECT_EQ(XMSavail, 1024);
}

TEST_F(XmsModule, OddMovesAreRoundedUp) {
    xmsFreeKB = 4;
    ASSERT_EQ(InitXMS(), 0);
    uint16_t h = XMSAllocate(10);   // 1 KB
    uint8_t src[8] = {9, 9, 9, 9, 9, 9, 9, 9};
    XMSmove(0, reinterpret_cast<uintptr_t>(src), h, 0, 7);
    EXPECT_EQ(XMSparms.bsize, 8u);
    uint8_t back[8] = {};
    XMSmove(h, 0, 0, reinterpret_cast<uintptr_t>(back), 7);
    EXPECT_EQ(back[7], 9);   // eight bytes moved for seven
}

// Every failure of a service ends the run on its own with its message.
TEST_F(XmsModule, ErrorsStopWithTheirMessages) {
    struct Case {
        uint8_t bl;
        const char* text;
    } cases[] = {
        {0xA0, "Not enough Extended Memory available!"}, {0xA1, "Unknown XMS Memory Error!"},
        {0xA2, "Invalid handle!"},
        {0xA3, "Invalid source or dest handle/offset!"}, {0xA6, "Invalid source or dest handle/offset!"},
        {0xA7, "Invalid length!"}, {0x42, "Unknown XMS Memory Error!"},
    };
    XMSerror(1, 0xA0);   // AX not 0: nothing
    for (const Case& c : cases) {
        testing::internal::CaptureStdout();
        try {
            XMSerror(0, c.bl);
            ADD_FAILURE() << "no stop for " << int(c.bl);
        } catch (const ProgramExit& e) {
            EXPECT_EQ(e.status, 1);
        }
        std::string out = testing::internal::GetCapturedStdout();
        EXPECT_NE(out.find(std::string("XMS ERROR: ") + c.text), std::string::npos) << out;
    }
    xmsFreeKB = 1;
    ASSERT_EQ(InitXMS(), 0);
    testing::internal::CaptureStdout();
    EXPECT_THROW(XMSAllocate(2048), ProgramExit);
    EXPECT_NE(testing::internal::GetCapturedStdout().find("Not enough Extended Memory available!"), std::string::npos);
    testing::internal::CaptureStdout();
    EXPECT_THROW(XMSFreeMem(5), ProgramExit);
    EXPECT_NE(testing::internal::GetCapturedStdout().find("Invalid handle!"), std::string::npos);
}

TEST_F(XmsModule, WithoutDriverNothingIsCalled) {
    uint16_t s = 7, d = 7;
    EXPECT_EQ(CheckXMSamount("NOFILE.TMP", &s, &d, 100), 0);
    EXPECT_EQ(s, 0);
    EXPECT_EQ(d, 0);
    FreeXMSbuffs(&s, &d);
    EXPECT_EQ(pc::XMSCalls(), 0u);
}

// A 40000-byte file: two blocks of 40 KB, the first reading the file as it
// is moved out. The free memory is compared in the KB the blocks take, so 79 KB
// (enough bytes for twice the file, not for two 40 KB blocks) falls back to
// the files instead of failing the second allocation.
TEST_F(XmsModule, FortyThousandByteFile) {
    std::vector<uint8_t> bytes(40000);
    for (size_t i = 0; i < bytes.size(); i++) bytes[i] = uint8_t(i * 7 + i / 300);
    std::ofstream("PIC.TMP", std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), 40000);
    lbmscreen.assign(81922, 0);
    struct Case {
        int32_t kb;
        int16_t cached;
    } cases[] = {{80, 1}, {79, 0}};
    for (const Case& c : cases) {
        ResetXMS();
        xmsFreeKB = c.kb;
        ASSERT_EQ(InitXMS(), 0);
        xms = 1;
        uint16_t s = 0, d = 0;
        EXPECT_EQ(CheckXMSamount("PIC.TMP", &s, &d, 40000), c.cached) << c.kb;
        if (!c.cached) {
            EXPECT_EQ(s | d, 0);
            EXPECT_EQ(pc::XMSAllocations(), 0u);
            continue;
        }
        EXPECT_EQ(pc::XMSFreeKB(), 0u);            // 40 KB each
        EXPECT_EQ(pc::XMSCalls(), 1u + 2u);   // query and two allocations
        std::vector<uint8_t> back(40000);
        XMSmove(s, 0, 0, reinterpret_cast<uintptr_t>(back.data()), 40000);
        EXPECT_EQ(back, bytes);
        FreeXMSbuffs(&s, &d);
        EXPECT_EQ(s | d, 0);
        EXPECT_EQ(pc::XMSBlocksInUse(), 0);
    }
    lbmscreen.clear();
}

}  // namespace
}  // namespace tilmak

// The start-up tables, each failing in its turn: a block larger than the
// start-up limit counts as one the system could not give.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/settings.h"
#include "driver/startup.h"
#include "store/databuffer.h"
#include "unit/driver/driver_fixture.h"

namespace tilmak::test {
namespace {

TEST(Allocation, EachTableHasItsMessage) {
    // The limit applies to each block by itself, in bytes. At 599 a bit array of 600 entries
    // fails, while 700 lets it through. The name arrays take 32 entries for each picture, so 3000
    // pictures need 96000, which is over 81920.
    struct Case {
        uint64_t limit;
        std::vector<std::string> args;
        const char* message;
    } cases[] = {
        {599, {"-BIT", "-T8"}, "Not enough memory for BITARRAY for TILE8's!"},
        {599, {"-BIT"}, "Not enough memory for BITARRAY for TILE16's!"},
        {700, {}, "Not enough memory for the picture tables!"},
        {40000, {}, "Not enough memory for SPARSE table allocation!"},
        {60000, {}, "Memory allocation for data buffer failed!"},
        {81920, {"-PICS=3000"}, "Not enough memory for Name arrays!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        InProcess run;
        startmemmax = c.limit;
        testing::internal::CaptureStdout();
        int status = run.RunScript("BEGIN X\r\nEND\r\n", c.args);
        std::string out = testing::internal::GetCapturedStdout();
        // A failed table ends the run with status 1, and its message goes to standard output.
        EXPECT_EQ(status, 1);
        EXPECT_NE(out.find(c.message), std::string::npos) << out;
    }
}

TEST(Allocation, StopsComeInStartUpOrder) {
    // Every table fails with the limit at 1 byte; the first check in the
    // order of start-up is the one reported.
    struct Case {
        uint64_t limit;
        std::vector<std::string> args;
        bool script;
        const char* message;
    } cases[] = {
        {1, {"-X", "-BIT"}, false, "The graphics type can ONLY be CGA,EGA or VGA!"},
        {1, {"-E", "-X", "-BIT"}, false, "Can't munge non-VGA graphics!"},
        {1, {"-E", "-BIT"}, false, "Not enough memory for BITARRAY for TILE16's!"},   // before the script
        {1, {"-E"}, false, "Having problems opening NOPE.SCR!"},                     // before the tables
        {1, {"-E"}, true, "Not enough memory for the picture tables!"},
        {700, {"-E", "-NUM=0"}, true, "Not enough memory for the picture tables!"},
        {1u << 20, {"-E", "-NUM=0", "-PICS=0"}, true, "Not enough memory for SPARSE table allocation!"},
        {60000, {"-E", "-PICS=0"}, true, "Memory allocation for data buffer failed!"},  // before the names
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        InProcess run;
        startmemmax = c.limit;
        run.dir.Write("T.SCR", "BEGIN X\r\nEND\r\n");
        std::vector<std::string> args = c.args;
        // NOPE.SCR is never written, so naming it makes opening the script fail.
        args.push_back(c.script ? "T.SCR" : "NOPE.SCR");
        testing::internal::CaptureStdout();
        int status = run.Run(args);
        std::string out = testing::internal::GetCapturedStdout();
        EXPECT_EQ(status, 1);
        while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
        // Only the end of the output is compared, after trailing line ends are dropped: other text
        // may come before the message, but nothing after it.
        std::string want = c.message;
        EXPECT_TRUE(out.size() >= want.size() && out.compare(out.size() - want.size(), want.size(), want) == 0)
            << out;
    }
}

TEST(Allocation, TablesHaveTheirSizes) {
    InProcess run;
    // The script has no END, so the run stops with status 1. That happens after start-up, so the
    // tables are already allocated and can be measured.
    EXPECT_EQ(run.RunScript("BEGIN X\r\n", {"-BIT", "-PICS=20000", "-NUM=65535", "-HUGE"}), 1);
    EXPECT_TRUE(T8bit.empty());                 // only with -T8
    EXPECT_EQ(T16bit.size(), 600u);
    EXPECT_EQ(T32bit.size(), 600u);
    // 20000 pictures: in 16 bits the sizes would have wrapped round.
    EXPECT_EQ(PicTable.size(), 20000u);
    EXPECT_EQ(PicmTable.size(), 20000u);
    // The offset tables hold one entry more than there are pictures.
    EXPECT_EQ(PicOffs.size(), 20001u);
    EXPECT_EQ(PicMOffs.size(), 20001u);
    EXPECT_EQ(PicNames.size(), 640000u);
    // Eight entries for each of the 65535 chunks asked for with -NUM.
    EXPECT_EQ(Sparse.size(), 524280u);
    EXPECT_EQ(databuffer.size(), 118784u);
    EXPECT_EQ(SpriteNames.size(), 25600u);
    EXPECT_EQ(ChunkNames.size(), 2000u);
    EXPECT_EQ(MiscNames.size(), 6400u);
    EXPECT_EQ(MiscFNames.size(), 2600u);
}

TEST(Allocation, OffImpliesFastGrab) {
    {
        InProcess run;
        run.RunScript("BEGIN X\r\n");   // -OFF
        EXPECT_EQ(fastgrab, 1);
    }
    {
        InProcess run;
        run.dir.Write("T.SCR", "BEGIN X\r\n");
        // Run takes the arguments as given, without the -OFF that RunScript adds, so here fastgrab
        // can only come from -F.
        run.Run({"-E", "-F", "T.SCR"});
        EXPECT_EQ(fastgrab, 1);
        EXPECT_EQ(noshow, 0);           // -F keeps the display
    }
}

}  // namespace
}  // namespace tilmak::test

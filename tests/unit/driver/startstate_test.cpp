// Start-up begins from the start-up state of the whole program: a run made
// after another in the same process, nothing reset between them, writes
// what it writes when it runs alone.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "unit/driver/driver_fixture.h"

namespace tilmak::test {
namespace {

// The second run's script and files, its standard output and exit status.
struct Second {
    int status = -1;
    std::string out;
};

Second RunSecond(InProcess& run) {
    run.dir.Write("B.BIN", std::string("second"));
    testing::internal::CaptureStdout();
    Second s;
    s.status = run.RunScript("BEGIN Y\r\nEXTERN BEE,B.BIN\r\nEND\r\n");
    s.out = testing::internal::GetCapturedStdout();
    return s;
}

TEST(StartUpState, ARunAfterAnotherWritesWhatItWritesAlone) {
    InProcess alone;
    const Second want = RunSecond(alone);
    ASSERT_EQ(want.status, 0) << want.out;

    InProcess after;
    // Everything the first run sets that the second does not ask for:
    // options, an external file, a lump, an extension.
    after.dir.Write("A.BIN", std::string("first"));
    testing::internal::CaptureStdout();
    int first = after.RunScript("BEGIN X\r\nEXTERN AY,A.BIN\r\nSTART TILE16\r\nLUMP L\r\nENDLUMP\r\nEND\r\n",
                                {"-L", "-OBJ", "-4", "-NS", "-T8", "-NUM=100", "-PICS=3", "-HUGE"});
    std::string firstOut = testing::internal::GetCapturedStdout();
    ASSERT_EQ(first, 0) << firstOut;
    const Second got = RunSecond(after);

    EXPECT_EQ(got.status, want.status);
    EXPECT_EQ(got.out, want.out);
    for (const char* name : {"EGAGRAPH.Y", "EGAHEAD.Y", "EGADICT.Y", "GFXINFOE.Y"})
        EXPECT_EQ(after.dir.Read(name), alone.dir.Read(name)) << name;
    // No object modules, and the .TMP files gone, as without -OBJ and -L.
    EXPECT_FALSE(after.dir.Exists("YEHEAD.OBJ"));
    EXPECT_FALSE(after.dir.Exists("YEDICT.OBJ"));
    for (const std::string& name : after.dir.Files())
        EXPECT_EQ(name.find(".TMP"), std::string::npos) << name;
}

}  // namespace
}  // namespace tilmak::test

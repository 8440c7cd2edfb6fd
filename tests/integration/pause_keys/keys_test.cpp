// The keys at the pauses between screens, through piped standard input: each
// byte is the key pressed at the next pause (Tab 9, Enter 13, Esc 27); with
// no bytes left a pause goes on as if a plain key was pressed.
#include <gtest/gtest.h>

#include <string>

#include "support/ilbm_writer.h"
#include "support/run_tilmak.h"

namespace tilmak::test {
namespace {

size_t Count(const std::string& s, const std::string& what) {
    size_t n = 0;
    for (size_t p = s.find(what); p != std::string::npos; p = s.find(what, p + 1)) n++;
    return n;
}

// Three TILE8 screens, then two TILE16 screens: pauses before the second and
// third LOAD, at the end of the TILE8 section, before the second TILE16 LOAD
// and at the end of the TILE16 section.
const char* const kScript =
    "BEGIN X\r\n"
    "START TILE8\r\nLOAD A\r\nGRAB\r\nLOAD A\r\nGRAB\r\nLOAD A\r\nGRAB\r\n"
    "START TILE16\r\nLOAD B\r\nGRAB\r\nLOAD B\r\nGRAB\r\n"
    "END\r\n";

class Keys : public testing::Test {
protected:
    void SetUp() override {
        auto screen = MakeILBM(MakePicture(320, 200, 0));
        dir.Write("AE.LBM", screen);
        dir.Write("BE.LBM", screen);
        dir.Write("T.SCR", kScript);
    }
    RunResult Run(const std::string& keys) { return RunTilmak(dir.path(), {"-E", "T.SCR"}, keys); }
    TempDir dir;
};

TEST_F(Keys, NoInputNeverHangsAPause) {
    RunResult r = Run("");
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_FALSE(r.timedOut);
    EXPECT_EQ(Count(r.out, "TILE8 - AE.LBM"), 3u);
    EXPECT_EQ(Count(r.out, "Grabbing from"), 0u);
}

TEST_F(Keys, EscAtAPauseAborts) {
    RunResult r = Run("x\x1B");   // a plain key at the first pause, Esc at the second
    EXPECT_EQ(r.status, 1);
    std::string out = r.out;
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
    EXPECT_TRUE(out.size() >= 15 && out.substr(out.size() - 15) == "TILMAK ABORTED!") << r.out;
    EXPECT_EQ(Count(r.out, "TILE8 - AE.LBM"), 2u);
    EXPECT_EQ(Count(r.out, "TILE16"), 0u);
    EXPECT_FALSE(dir.Exists("TILE8.TMP"));   // written by the first grabs, deleted by the stop
}

TEST_F(Keys, EnterSkipsThePausesUntilTheNextStart) {
    // Enter at the first pause; the Esc is then first read before the second
    // TILE16 screen, the first pause after the next START.
    RunResult r = Run("\r\x1B");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(Count(r.out, "TILE8 - AE.LBM"), 3u);
    EXPECT_EQ(Count(r.out, "TILE16 - BE.LBM"), 1u);
    EXPECT_NE(r.out.find("TILMAK ABORTED!"), std::string::npos) << r.out;
}

TEST_F(Keys, TabTurnsTheDisplayOffForTheRestOfTheRun) {
    // After Tab there are no pauses left, so the Esc is never read.
    RunResult r = Run("\t\x1B");
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(Count(r.out, "TILE8 - AE.LBM"), 3u);
    EXPECT_EQ(Count(r.out, "Grabbing from TILE8 - AE.LBM"), 2u);
    EXPECT_EQ(Count(r.out, "Grabbing from TILE16 - BE.LBM"), 2u);
}

TEST_F(Keys, FastGrabReadsNoKeys) {
    RunResult r = RunTilmak(dir.path(), {"-E", "-F", "T.SCR"}, "\x1B\x1B\x1B");
    EXPECT_EQ(r.status, 0) << r.out;
}

TEST_F(Keys, DisplayOffPrintsProgressInTheMessageWindow) {
    RunResult r = RunTilmak(dir.path(), {"-E", "-OFF", "T.SCR"}, "\x1B");
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(Count(r.out, "Grabbing from TILE8 - AE.LBM"), 3u);
    EXPECT_EQ(Count(r.out, "\x1B"), 0u) << "plain output holds no terminal codes";
}

}  // namespace
}  // namespace tilmak::test

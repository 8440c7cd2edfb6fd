// --watch: a run, then another whenever a file it read is saved, each one a
// whole run with its one line on standard error; a run that fails keeps the
// package and the watch goes on; Ctrl+C ends it with status 0. Driven with
// real writes and renames; every wait is for a line on standard error or the
// end, with a bound no busy machine reaches.
#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "project.h"
#include "support/tilmak_process.h"

namespace tilmak::test {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

size_t Count(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) n++;
    return n;
}

constexpr int kBoundSeconds = 120;

// The quiet time the watches of these tests wait for: saves a few
// milliseconds apart stay one change even while this test is held up for
// a second between them.
constexpr int kQuietMs = 2000;

class Watch : public testing::Test {
protected:
    void SetUp() override {
        if (const char* v = std::getenv("TILMAK_WATCH_QUIET_MS")) before_ = v;
        setenv("TILMAK_WATCH_QUIET_MS", std::to_string(kQuietMs).c_str(), 1);
    }
    void TearDown() override {
        if (before_.empty()) unsetenv("TILMAK_WATCH_QUIET_MS");
        else setenv("TILMAK_WATCH_QUIET_MS", before_.c_str(), 1);
    }

private:
    std::string before_;
};

// Waits until standard error holds n lines of runs that ended as `how`
// ("ok:" or "failed:"); how long it took, or -1 s past the bound.
double WaitForRuns(TilmakProcess& run, const std::string& how, size_t n, int boundSeconds = kBoundSeconds) {
    auto t0 = Clock::now();
    while (Clock::now() - t0 < std::chrono::seconds(boundSeconds)) {
        if (Count(run.Err(), " " + how + " ") >= n) return std::chrono::duration<double>(Clock::now() - t0).count();
        if (run.Ended()) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return -1;
}

// As paint programs save: the new bytes under another name, renamed over the old file.
void SaveByRename(const TempDir& dir, const std::string& name, const std::vector<uint8_t>& bytes) {
    dir.Write(name + ".saving", bytes);
    fs::rename(dir / (name + ".saving"), dir / name);
}

TEST_F(Watch, RunsAgainWhenAnInputIsSavedAndEndsOnCtrlC) {
    TempDir dir;
    WriteProject(dir);
    TilmakProcess run(dir.path(), {"-E", "-F", "--no-window", "--watch", "--snapshots=snaps", "--summary=run.json",
                                   "T.SCR"});
    run.CloseInput();
    ASSERT_GE(WaitForRuns(run, "ok:", 1), 0) << run.Err() << run.Out();
    const std::vector<uint8_t> first = dir.Read("EGAGRAPH.BLD");
    ASSERT_TRUE(dir.Exists("snaps"));
    const size_t snapshots = size_t(std::distance(fs::directory_iterator(dir / "snaps"), fs::directory_iterator()));
    ASSERT_GT(snapshots, 0u);

    // A screen saved by rename: a new package, soon.
    SaveByRename(dir, "art/tilese.lbm", Screen(20));
    double took = WaitForRuns(run, "ok:", 2);
    ASSERT_GE(took, 0) << run.Err();
    std::printf("rebuilt %.2f s after the save\n", took);
    // Not before the quiet time had passed.
    EXPECT_GE(took, kQuietMs / 1000.0);
    EXPECT_TRUE(dir.Read("EGAGRAPH.BLD") != first);
    // Snapshots go on numbering.
    char next[64];
    std::snprintf(next, sizeof next, "snaps/%04zu-TITLEE.png", snapshots + 1);
    EXPECT_TRUE(dir.Exists(next)) << next;

    // Files no run read, in the folders it watches: no run.
    dir.Write("notes.txt", std::string("x"));
    dir.Write("art/other.lbm", Screen(4));
    // A burst of saves, as of several files at once: one run.
    SaveByRename(dir, "art/tilesme.lbm", Screen(21));
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    SaveByRename(dir, "art/titlee.lbm", Screen(22));
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    dir.Write("data/level.bin", std::string("other level\n"));
    ASSERT_GE(WaitForRuns(run, "ok:", 3), 0) << run.Err();
    // A second run the burst had started would be under way after another
    // quiet time, and its line would come before the next change's.
    std::this_thread::sleep_for(std::chrono::milliseconds(kQuietMs + 1000));

    // A run that fails leaves the package; the watch goes on, and the fix is picked up.
    const std::vector<uint8_t> good = dir.Read("EGAGRAPH.BLD");
    dir.Write("T.SCR", kBrokenScript);
    ASSERT_GE(WaitForRuns(run, "failed:", 1), 0) << run.Err();
    EXPECT_EQ(Count(run.Err(), " ok: "), 3u) << "the burst of saves gave more than one run\n" << run.Err();
    EXPECT_NE(run.Err().find("T.SCR:5: error: ERROR: The PIC 'TITLE' reaches outside the screen!"), std::string::npos)
        << run.Err();
    EXPECT_TRUE(dir.Read("EGAGRAPH.BLD") == good);
    EXPECT_NE(dir.ReadText("run.json").find("\"status\": 1"), std::string::npos);
    dir.Write("T.SCR", kScript);
    ASSERT_GE(WaitForRuns(run, "ok:", 4), 0) << run.Err();
    EXPECT_NE(dir.ReadText("run.json").find("\"status\": 0"), std::string::npos);

    run.Signal(SIGINT);
    EXPECT_EQ(run.Wait(kBoundSeconds), 0) << run.Err();
    EXPECT_FALSE(dir.Exists("TILMAK.LCK"));
    EXPECT_FALSE(dir.Exists("PIC.TMP"));
}

// A screen the run could not find: the watch waits for it to appear.
TEST_F(Watch, AfterARunThatFailedAFileThatAppearsStartsTheNext) {
    TempDir dir;
    WriteProject(dir);
    fs::remove(dir / "art/tilesme.lbm");
    TilmakProcess run(dir.path(), {"-E", "-OFF", "--watch", "T.SCR"});
    run.CloseInput();
    ASSERT_GE(WaitForRuns(run, "failed:", 1), 0) << run.Err();
    EXPECT_FALSE(dir.Exists("EGAGRAPH.BLD"));
    SaveByRename(dir, "art/tilesme.lbm", Screen(3));
    ASSERT_GE(WaitForRuns(run, "ok:", 1), 0) << run.Err();
    EXPECT_TRUE(dir.Exists("EGAGRAPH.BLD"));
    run.Signal(SIGTERM);
    EXPECT_EQ(run.Wait(kBoundSeconds), 0) << run.Err();
}

// A quiet time it can't take is told once, and the watch goes on with its own.
TEST_F(Watch, AQuietTimeThatIsNoNumberIsToldOnce) {
    setenv("TILMAK_WATCH_QUIET_MS", "soon", 1);
    TempDir dir;
    WriteProject(dir);
    TilmakProcess run(dir.path(), {"-E", "-OFF", "--watch", "T.SCR"});
    run.CloseInput();
    ASSERT_GE(WaitForRuns(run, "ok:", 1), 0) << run.Err();
    SaveByRename(dir, "art/tilese.lbm", Screen(9));
    ASSERT_GE(WaitForRuns(run, "ok:", 2), 0) << run.Err();
    run.Signal(SIGTERM);
    EXPECT_EQ(run.Wait(kBoundSeconds), 0) << run.Err();
    EXPECT_EQ(Count(run.Err(),
                    "tilmak: warning: TILMAK_WATCH_QUIET_MS=soon is no number of milliseconds from 0 to 3600000; "
                    "the watch waits 150 ms\n"),
              1u)
        << run.Err();
}

// Esc at a pause stops the run as always, and the user's stop ends the watch.
TEST_F(Watch, EscAtAPauseEndsIt) {
    TempDir dir;
    WriteProject(dir);
    TilmakProcess run(dir.path(), {"-E", "--no-window", "--watch", "T.SCR"});
    auto t0 = Clock::now();
    while (!run.WaitingForKey() && !run.Ended() && Clock::now() - t0 < std::chrono::seconds(kBoundSeconds))
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_TRUE(run.SendKey('\x1b'));
    EXPECT_EQ(run.Wait(kBoundSeconds), 1) << run.Err();
    EXPECT_EQ(LastLine(run.Out()), "TILMAK ABORTED!");
    EXPECT_EQ(Count(run.Err(), " failed: TILMAK ABORTED!"), 1u) << run.Err();
}

// Options no run takes end it at once: there is nothing to watch.
TEST_F(Watch, NotWithOptionsNoRunTakes) {
    TempDir dir;
    WriteProject(dir);
    TilmakProcess run(dir.path(), {"-E", "-OFF", "--watch", "--threads=0", "T.SCR"});
    EXPECT_EQ(run.Wait(kBoundSeconds), 1) << run.Err();
}

}  // namespace
}  // namespace tilmak::test

// Runs with helper threads against the same runs on one thread: a failed
// append to a .TMP file and a fault in a screen read ahead stop the run at
// the same line, with the same output, whatever --threads says.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "support/ilbm_writer.h"
#include "support/run_tilmak.h"
#include "support/tilmak_process.h"

namespace tilmak::test {
namespace {

std::string Script(const std::vector<std::string>& lines) {
    std::string s;
    for (const std::string& l : lines) s += l + "\r\n";
    return s;
}

// An EGA screen whose every cell holds art, so no picture is background alone.
std::vector<uint8_t> Screen(unsigned seed) {
    Picture p = MakePicture(320, 200);
    for (size_t i = 0; i < p.pixels.size(); i++) p.pixels[i] = uint8_t((i / 3 + seed) % 15 + 1);
    IlbmOptions o;
    o.planes = 4;
    return MakeILBM(p, o);
}

RunResult RunWith(const TempDir& dir, int threads) {
    return RunTilmak(dir.path(), {"-E", "-OFF", "--no-window", "--threads=" + std::to_string(threads), "T.SCR"});
}

// The folder make writes, run with one thread and with eight: the same stop,
// its message the last line of standard output and the first of standard
// error, located at line; then check looks at the folder and the run.
void ExpectTheSameStop(const std::function<void(const TempDir&)>& make, const std::string& message, int line,
                       const std::function<void(const TempDir&, const RunResult&)>& check = {}) {
    RunResult one;
    for (int threads : {1, 8}) {
        SCOPED_TRACE(threads);
        TempDir dir;
        make(dir);
        RunResult r = RunWith(dir, threads);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(LastLine(r.out), message) << r.out;
        EXPECT_EQ(r.err.rfind("T.SCR:" + std::to_string(line) + ": error: " + message + "\n", 0), 0u) << r.err;
        if (check) check(dir, r);
        if (threads == 1) {
            one = r;
        } else {
            EXPECT_EQ(r.out, one.out);
            EXPECT_EQ(r.err, one.err);
        }
    }
}

// The first append of the run fails (PIC.TMP is a folder); what the script
// does after the flush, which would show or stop otherwise, never happens.
TEST(WriterThread, FailedAppendStopsAtItsFlushWhateverComesAfter) {
    const std::string kFault = "Couldn't open 'PIC.TMP': Is a directory!";
    struct Case {
        const char* what;
        std::vector<std::string> script;
        int line;   // of the flush
    } cases[] = {
        {"flush at a LOAD of a missing screen",
         {"BEGIN THR", "START PIC", "LOAD ART", "GRAB 0,0,40,25,ONE", "LOAD GONE", "GRAB 0,0,8,8,TWO", "END"}, 5},
        {"flush inside a GRAB, a bad rectangle on the next line",
         {"BEGIN THR", "START PIC", "LOAD ART", "GRAB 0,0,40,20,ONE", "GRAB 0,0,40,20,TWO", "GRAB 0,0,40,20,THREE",
          "GRAB 0,0,41,25,BAD", "END"},
         6},
        {"flush at a START, a screen without its mask next",
         {"BEGIN THR", "START PIC", "LOAD ART", "GRAB 0,0,40,25,ONE", "START SPRITES", "LOAD ART", "END"}, 5},
        {"flush at the END", {"BEGIN THR", "START PIC", "LOAD ART", "GRAB 0,0,40,25,ONE", "END"}, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ExpectTheSameStop(
            [&](const TempDir& dir) {
                dir.Write("ARTE.LBM", Screen(1));
                dir.Write("T.SCR", Script(c.script));
                ASSERT_EQ(mkdir((dir / "PIC.TMP").c_str(), 0777), 0);
            },
            kFault, c.line);
    }
}

// The second section's screen (or mask) is faulty: its decode may be made
// ahead while the first section is grabbed, but the stop comes at its LOAD,
// after all of the first section's output.
TEST(ReadAhead, FaultyScreenStopsAtItsOwnLoad) {
    IlbmOptions cut;
    cut.planes = 4;
    cut.truncateTo = 2000;
    Picture pic = MakePicture(320, 200);
    for (size_t i = 0; i < pic.pixels.size(); i++) pic.pixels[i] = uint8_t(i % 13);
    struct Case {
        const char* what;
        const char* file;
        std::vector<uint8_t> bytes;
        std::string message;
    } cases[] = {
        {"screen cut short", "BADE.LBM", MakeILBM(pic, cut), "The ILBM screen 'BADE.LBM' ends before its last row!"},
        {"mask cut short", "BADME.LBM", MakeILBM(pic, cut), "The ILBM screen 'BADME.LBM' ends before its last row!"},
        {"no IFF file", "BADE.LBM", {'G', 'I', 'F', '8', '9', 'a', 0, 0}, "This isn't an ILBM FORM format file!"},
    };
    const std::string script = Script({"BEGIN THR", "START TILE16", "LOAD ART", "GRAB", "START PICM", "LOAD BAD",
                                       "GRAB 0,0,4,4,ONE", "END"});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ExpectTheSameStop(
            [&](const TempDir& dir) {
                dir.Write("ARTE.LBM", Screen(1));
                dir.Write("BADE.LBM", Screen(2));
                dir.Write("BADME.LBM", Screen(3));
                dir.Write(c.file, c.bytes);
                dir.Write("T.SCR", script);
            },
            c.message, 6,
            [](const TempDir& dir, const RunResult& r) {
                EXPECT_NE(r.out.find("Grabbing from TILE16 - ARTE.LBM"), std::string::npos) << r.out;
                EXPECT_TRUE(dir.Files() == (std::vector<std::string>{"ARTE.LBM", "BADE.LBM", "BADME.LBM", "T.SCR"}))
                    << "the .TMP files are gone";
            });
    }
}

// A FIFO under a coming screen's name: the run stops at that LOAD as on one
// thread, and does not wait for a writer that never comes.
TEST(ReadAhead, AFifoUnderAScreensNameIsNotWaitedFor) {
    for (int threads : {1, 8}) {
        SCOPED_TRACE(threads);
        TempDir dir;
        dir.Write("T.SCR", Script({"BEGIN THR", "START PIC", "LOAD BAD", "GRAB 0,0,4,4,ONE", "END"}));
        ASSERT_EQ(::mkfifo((dir / "BADE.LBM").c_str(), 0644), 0);
        // A run that waited would wait for ever: the bound only needs to
        // be past a run on a busy machine.
        RunResult r = RunTilmak(dir.path(), {"-E", "-OFF", "--no-window", "--threads=" + std::to_string(threads), "T.SCR"},
                                "", 120);
        EXPECT_FALSE(r.timedOut);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(LastLine(r.out), "The ILBM file 'BADE.LBM' is not a regular file!") << r.out;
    }
}

// The next screen is rewritten at the pause before its LOAD, after it may
// have been read ahead: the package is the one of the new screen.
TEST(ReadAhead, ScreenRewrittenBeforeItsLoadIsReadAnew) {
    const std::string script =
        Script({"BEGIN THR", "START PIC", "LOAD ART", "GRAB 0,0,40,25,ONE", "LOAD NEXT", "GRAB 0,0,40,25,TWO", "END"});
    const std::vector<std::string> package = {"EGAGRAPH.THR", "EGAHEAD.THR", "EGADICT.THR", "GFXINFOE.THR"};
    auto read = [&](const TempDir& dir) {
        std::vector<std::vector<uint8_t>> files;
        for (const std::string& f : package) files.push_back(dir.Read(f));
        return files;
    };
    TempDir want;
    want.Write("ARTE.LBM", Screen(1));
    want.Write("NEXTE.LBM", Screen(5));
    want.Write("T.SCR", script);
    ASSERT_EQ(RunTilmak(want.path(), {"-E", "-F", "--no-window", "--threads=1", "T.SCR"}).status, 0);

    for (int threads : {1, 8}) {
        SCOPED_TRACE(threads);
        TempDir dir;
        dir.Write("ARTE.LBM", Screen(1));
        dir.Write("NEXTE.LBM", Screen(4));
        dir.Write("T.SCR", script);
        TilmakProcess run(dir.path(), {"-E", "--no-window", "--threads=" + std::to_string(threads), "T.SCR"});
        // The first pause is the one before the second LOAD.
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!run.Ended() && !run.WaitingForKey() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        ASSERT_FALSE(run.Ended());
        dir.Write("NEXTE.LBM", Screen(5));
        run.CloseInput();
        ASSERT_EQ(run.Wait(60), 0) << run.Out();
        EXPECT_TRUE(read(dir) == read(want));
    }
}

}  // namespace
}  // namespace tilmak::test

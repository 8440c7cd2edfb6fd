// Runs with helper threads against the same runs on one thread: a failed
// append to a .TMP file and a fault in a screen read ahead stop the run at
// the same line, with the same output, whatever --threads says.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>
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
        RunResult one;
        for (int threads : {1, 8}) {
            SCOPED_TRACE(threads);
            TempDir dir;
            dir.Write("ARTE.LBM", Screen(1));
            dir.Write("T.SCR", Script(c.script));
            ASSERT_EQ(mkdir((dir / "PIC.TMP").c_str(), 0777), 0);
            RunResult r = RunWith(dir, threads);
            EXPECT_EQ(r.status, 1);
            EXPECT_EQ(LastLine(r.out), kFault) << r.out;
            EXPECT_EQ(r.err.rfind("T.SCR:" + std::to_string(c.line) + ": error: " + kFault + "\n", 0), 0u) << r.err;
            if (threads == 1) {
                one = r;
            } else {
                EXPECT_EQ(r.out, one.out);
                EXPECT_EQ(r.err, one.err);
            }
        }
    }
}

}  // namespace
}  // namespace tilmak::test

// The words that begin with "--": this build's own options, read before
// anything else, never a script name.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/settings.h"
#include "core/state.h"
#include "unit/driver/driver_fixture.h"

namespace tilmak::test {
namespace {

TEST(LongOptions, SetTheirGlobals) {
    InProcess run;
    EXPECT_EQ(run.RunScript("BEGIN X\r\n", {"--xms=0", "--no-window", "--snapshots=shots", "--SOUND"}), 1);
    EXPECT_EQ(xmsFreeKB, 0);
    EXPECT_TRUE(noWindow);
    EXPECT_EQ(snapshotDir, "shots");   // as typed: a host folder
    EXPECT_TRUE(soundOn);
    EXPECT_EQ(scriptname, "T.SCR");
    EXPECT_EQ(begin, 1);               // the script ran
}

TEST(LongOptions, DefaultsWithoutThem) {
    InProcess run;
    run.RunScript("BEGIN X\r\n");
    EXPECT_EQ(xmsFreeKB, 65535);
    EXPECT_FALSE(noWindow);
    EXPECT_EQ(snapshotDir, "");
    EXPECT_FALSE(soundOn);
    EXPECT_EQ(threadCount, 0);
    EXPECT_GE(RunThreads(), 1);
}

TEST(LongOptions, ThreadCounts) {
    struct Case {
        const char* word;
        int threads;   // 0: refused before the script
    } cases[] = {{"--threads=1", 1}, {"--threads=256", 256}, {"--threads=0", 0},
                 {"--threads=257", 0}, {"--threads=", 0},     {"--threads=4x", 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.word);
        InProcess run;
        run.RunScript("BEGIN X\r\n", {c.word});
        EXPECT_EQ(begin, c.threads ? 1 : 0);
        EXPECT_EQ(threadCount, c.threads);
        if (c.threads) {
            EXPECT_EQ(RunThreads(), c.threads);
        }
    }
}

TEST(LongOptions, ValuesAreChecked) {
    struct Case {
        const char* word;
        int status;
        int32_t xms;
    } cases[] = {
        {"--xms=65535", 1, 65535},       // runs the script, which has no END
        {"--xms=1024", 1, 1024},
        {"--xms=0", 1, 0},
        {"--xms=65536", 1, 65535},       // stops before the script
        {"--xms=-1", 1, 65535},
        {"--xms=", 1, 65535},
        {"--xms=12k", 1, 65535},
        {"--help", 0, 65535},
        {"--helpme", 1, 65535},
        {"--no-windows", 1, 65535},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.word);
        InProcess run;
        EXPECT_EQ(run.RunScript("BEGIN X\r\n", {c.word}), c.status);
        EXPECT_EQ(xmsFreeKB, c.xms);
        bool scriptRan = std::string(c.word) == "--xms=65535" || std::string(c.word) == "--xms=1024" ||
                         std::string(c.word) == "--xms=0";
        EXPECT_EQ(begin, scriptRan ? 1 : 0);
    }
}

// The folder and file names of the build options are host names, as typed;
// an empty one is refused before the script. (--watch, which would wait
// here, is run by the integration tests.)
TEST(LongOptions, BuildFileNames) {
    struct Case {
        const char* word;
        std::string out, dep, summary;
        bool watch;
        bool ran;
    } cases[] = {
        {"--out=.", ".", "", "", false, true},
        {"--out=./", ".", "", "", false, true},
        {"--out=/", "/", "", "", false, true},
        {"--depfile=Gfx.d", "", "Gfx.d", "", false, true},
        {"--SUMMARY=run.json", "", "", "run.json", false, true},
        {"--out=", "", "", "", false, false},
        {"--depfile=", "", "", "", false, false},
        {"--summary=", "", "", "", false, false},
        {"--watches", "", "", "", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.word);
        InProcess run;
        EXPECT_EQ(run.RunScript("BEGIN X\r\n", {c.word}), 1);   // no END
        EXPECT_EQ(outDir, c.out);
        EXPECT_EQ(depFile, c.dep);
        EXPECT_EQ(summaryFile, c.summary);
        EXPECT_EQ(watchMode, c.watch);
        EXPECT_EQ(begin, c.ran ? 1 : 0);
    }
}

}  // namespace
}  // namespace tilmak::test

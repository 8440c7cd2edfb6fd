// DOS names on a case-sensitive file system: '\' between folders, each part
// as spelled when it exists, else its match without regard to case.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "platform/dosname.h"
#include "support/scratchdir.h"

namespace tilmak::test {
namespace {

class DosNames : public testing::Test {
protected:
    void SetUp() override {
        dir.Write("art/titlee.lbm", "t");
        dir.Write("Pal.Bin", "p");
        dir.Write("two/a.bin", "lower");
        dir.Write("two/A.BIN", "upper");
        dir.Write("Deep/Er/File.Txt", "d");
    }
    ScratchDir dir;
};

TEST_F(DosNames, HostPathTable) {
    struct Case {
        const char* dos;
        const char* host;
    } cases[] = {
        {"ART\\TITLEE.LBM", "art/titlee.lbm"},
        {"art/titlee.lbm", "art/titlee.lbm"},      // as spelled
        {"ART\\\\TITLEE.LBM", "art/titlee.lbm"},   // a doubled separator, as -PATH=ART\ gives
        {".\\ART\\TITLEE.LBM", "./art/titlee.lbm"},
        {"PAL.BIN", "Pal.Bin"},
        {"Pal.Bin", "Pal.Bin"},
        {"DEEP\\ER\\FILE.TXT", "Deep/Er/File.Txt"},
        {"ART\\NOPE.LBM", "art/NOPE.LBM"},         // the folder is found, the file is not
        {"NOPE\\TITLEE.LBM", "NOPE/TITLEE.LBM"},   // nothing after a missing part is looked for
        {"PAL.BIN\\X", "Pal.Bin/X"},               // a file is no folder
        {"TWO\\a.bin", "two/a.bin"},               // spelled exactly: that one
        {"TWO\\A.bin", "two/A.BIN"},               // two matches: the smallest name
        {"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dos);
        EXPECT_EQ(pc::HostPath(c.dos), c.host);
    }
}

TEST_F(DosNames, AbsoluteNamesAreMatchedFromTheRoot) {
    std::string upper = dir.path();
    std::transform(upper.begin(), upper.end(), upper.begin(), [](char c) { return char(std::toupper(c)); });
    std::replace(upper.begin(), upper.end(), '/', '\\');
    EXPECT_EQ(pc::HostPath(upper + "\\ART\\TITLEE.LBM"), dir.path() + "/art/titlee.lbm");
}

TEST_F(DosNames, FileExistsOnlyForFiles) {
    EXPECT_TRUE(pc::FileExists("ART\\TITLEE.LBM"));
    EXPECT_TRUE(pc::FileExists("pal.bin"));
    EXPECT_FALSE(pc::FileExists("ART"));
    EXPECT_FALSE(pc::FileExists("ART\\NOPE.LBM"));
    EXPECT_FALSE(pc::FileExists(""));
}

TEST_F(DosNames, KindsOfWhatIsThere) {
    ASSERT_EQ(::mkfifo("pipe", 0600), 0);
    std::filesystem::create_symlink("art", "link-to-folder");
    std::filesystem::create_symlink("nowhere", "dangling");
    struct Case {
        const char* host;
        pc::FileKind kind;
        const char* what;   // for Other
    } cases[] = {
        {"art/titlee.lbm", pc::FileKind::Regular, ""},
        {"art", pc::FileKind::Folder, ""},
        {"link-to-folder", pc::FileKind::Folder, ""},   // links are followed
        {"pipe", pc::FileKind::Other, "a named pipe (FIFO)"},
        {"/dev/null", pc::FileKind::Other, "a character device"},
        {"dangling", pc::FileKind::Missing, ""},
        {"art/nope", pc::FileKind::Missing, ""},
        {"Pal.Bin/x", pc::FileKind::Missing, ""},       // a file is no folder
        {"", pc::FileKind::Missing, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.host);
        std::string what;
        EXPECT_EQ(pc::KindOf(c.host, &what), c.kind);
        EXPECT_EQ(what, c.what);
    }
}

// ".." may not lead out of the working folder: by the name, and through a
// folder that is a symbolic link, by where the system takes it.
TEST_F(DosNames, NamesThatClimbOutOfTheWorkingFolder) {
    TempDir outside;
    outside.Write("deep/x", "o");
    std::filesystem::create_symlink(outside.path() + "/deep", "out");   // a link out of the folder
    std::filesystem::create_symlink("Deep/Er", "in");                    // a link within it
    struct Case {
        const char* name;
        const char* upto;   // where it leaves; empty: it stays inside
        bool physical;
    } cases[] = {
        {"ART/../PAL.BIN", "", false},
        {"ART\\..\\PAL.BIN", "", false},
        {"ART/../../X", "ART/../..", false},
        {"ART\\..\\..\\X", "ART\\..\\..", false},
        {"ART/..\\../X", "ART/..\\..", false},                  // either separator
        {"NOPE/../../X", "NOPE/../..", false},                 // folders that do not exist count too
        {"ART/./../ART/../../X", "ART/./../ART/../..", false},
        {"./../X", "./..", false},
        {"..", "..", false},
        {"DEEP/ER/../../PAL.BIN", "", false},
        {"ART//..//..//X", "ART//..//..", false},             // doubled separators are one
        {"ART/TITLEE.LBM/..", "", false},
        {"DOTS..X/A..", "", false},                            // dots inside a part are no ".."
        {"OUT/X", "", false},                                  // the link itself is the project's
        {"OUT/../X", "OUT/..", true},                          // but its ".." is the target's parent
        {"OUT/../../X", "OUT/..", true},
        {"IN/../FILE.TXT", "", false},                         // within the folder: Deep
        {"in/..", "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const pc::Climb climb = pc::ClimbOut(c.name);
        EXPECT_EQ(climb.out, *c.upto != 0);
        EXPECT_EQ(climb.upto, c.upto);
        if (c.physical)
            EXPECT_EQ(climb.reached, std::filesystem::canonical(outside.path()).string());
        else
            EXPECT_EQ(climb.reached, "");
    }
}

}  // namespace
}  // namespace tilmak::test

// DOS names on a case-sensitive file system: '\' between folders, each part
// as spelled when it exists, else its match without regard to case.
#include <gtest/gtest.h>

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

}  // namespace
}  // namespace tilmak::test

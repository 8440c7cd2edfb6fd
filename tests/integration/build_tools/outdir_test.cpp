// --out=DIR: the package goes into another folder, byte for byte what a run
// in the current folder writes; the .TMP files and the lock stay where the
// run works.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "project.h"
#include "support/run_tilmak.h"
#include "support/tilmak_process.h"

namespace tilmak::test {
namespace {

namespace fs = std::filesystem;

// The .H and .EQU carry the time of the run; fixed, two runs are comparable byte for byte.
struct FixedTime {
    FixedTime() { setenv("SOURCE_DATE_EPOCH", "700000000", 1); }
    ~FixedTime() { unsetenv("SOURCE_DATE_EPOCH"); }
};

bool AnyNamed(const TempDir& dir, const std::string& folder, const std::string& ext) {
    for (const auto& e : fs::directory_iterator(dir / folder))
        if (e.path().extension() == ext) return true;
    return false;
}

TEST(OutFolder, HoldsThePackageOfAPlainRunByteForByte) {
    FixedTime fixed;
    TempDir plain, split;
    WriteProject(plain);
    WriteProject(split);
    fs::create_directory(split / "gfx");
    // A leftover of a killed run into that folder goes, as one in the current folder does.
    split.Write("gfx/EGAGRAPH.BLD.tilmak-new", std::string("killed"));
    RunResult a = RunTilmak(plain.path(), {"-E", "-OFF", "-OBJ", "-L", "T.SCR"});
    RunResult b = RunTilmak(split.path(), {"-E", "-OFF", "-OBJ", "-L", "--out=gfx/", "T.SCR"});
    ASSERT_EQ(a.status, 0) << a.out;
    ASSERT_EQ(b.status, 0) << b.out;
    EXPECT_EQ(b.out, a.out);
    for (const std::string& n : kPackage) {
        SCOPED_TRACE(n);
        ASSERT_TRUE(plain.Exists(n));
        EXPECT_TRUE(split.Read("gfx/" + n) == plain.Read(n));   // the object modules keep their own names
        EXPECT_FALSE(split.Exists(n));
    }
    EXPECT_TRUE(split.Exists("PIC.TMP"));
    EXPECT_FALSE(AnyNamed(split, "gfx", ".TMP"));
    EXPECT_FALSE(AnyNamed(split, "gfx", ".tilmak-new"));
    EXPECT_FALSE(split.Exists("TILMAK.LCK"));
    EXPECT_FALSE(split.Exists("gfx/TILMAK.LCK"));
}

TEST(OutFolder, ThatDoesNotExistIsRefused) {
    TempDir dir;
    WriteProject(dir);
    RunResult r = RunTilmak(dir.path(), {"-E", "-OFF", "--out=gfx", "T.SCR"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(LastLine(r.out), "The folder 'gfx' of --out= doesn't exist!");
    EXPECT_NE(r.err.find("tilmak: error: The folder 'gfx' of --out= doesn't exist!"), std::string::npos) << r.err;
    for (const std::string& n : kPackage) EXPECT_FALSE(dir.Exists(n)) << n;
    EXPECT_FALSE(dir.Exists("gfx"));
}

// The renames a killed run listed are made in the folder the package was
// going to, by the next run in the folder where it worked, whatever that
// run's own --out.
TEST(OutFolder, RenamesAKilledRunListedAreFinishedThere) {
    TempDir dir;
    fs::create_directory(dir / "gfx");
    const std::vector<std::string> names = {"EGAGRAPH.CUT", "EGAHEAD.CUT"};
    std::string list = "TILMAK COMMIT\nFOLDER " + RealPath(dir) + "/gfx\n";
    for (const std::string& n : names) {
        dir.Write("gfx/" + n, "old " + n);
        dir.Write("gfx/" + n + ".tilmak-new", "new " + n);
        list += n + "\n";
    }
    dir.Write("TILMAK.LCK", list + "END\n");
    EXPECT_EQ(RunTilmak(dir.path(), {}).status, 1);   // the usage text
    for (const std::string& n : names) {
        EXPECT_EQ(dir.ReadText("gfx/" + n), "new " + n);
        EXPECT_FALSE(dir.Exists("gfx/" + n + ".tilmak-new"));
    }
    EXPECT_FALSE(dir.Exists("TILMAK.LCK"));
}

}  // namespace
}  // namespace tilmak::test

// What becomes of the files of the package when a new one takes its place.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/ilbm_writer.h"
#include "support/run_tilmak.h"

namespace tilmak::test {
namespace {

namespace fs = std::filesystem;

std::vector<uint8_t> Screen(uint32_t seed) {
    Picture p = MakePicture(320, 200);
    for (uint8_t& px : p.pixels) {
        seed = seed * 1103515245u + 12345u;
        px = uint8_t((seed >> 16) & 15);
    }
    return MakeILBM(p);
}

// Pause 1 ends the PIC section, PIC.TMP written; pause 2 ends the TILE16 one.
const std::string kPausing = "BEGIN INT\r\nSTART PIC\r\nLOAD ART\r\nGRAB 0,0,8,8,ONE\r\nSTART TILE16\r\n"
                             "LOAD ART\r\nGRAB 4\r\nEND\r\n";
const std::vector<std::string> kPausingArgs = {"-E", "-OBJ", "--no-window", "T.SCR"};
const std::vector<std::string> kPausingPackage = {"EGAGRAPH.INT", "EGAHEAD.INT", "EGADICT.INT", "GFXINFOE.INT",
                                                  "GFXE_INT.H",   "GFXE_INT.EQU", "INTEHEAD.OBJ", "INTEDICT.OBJ"};

void PausingProject(const TempDir& dir) {
    dir.Write("ARTE.LBM", Screen(5));
    dir.Write("T.SCR", kPausing);
}

// ------------------------------------------------------------ links

// The new files take the place of the names; a file a name linked to is
// left as it was.
TEST(OutputFiles, ThatWereLinksBecomeFilesOfTheirOwn) {
    TempDir dir, elsewhere;
    PausingProject(dir);
    for (const std::string& n : kPausingPackage) {
        elsewhere.Write(n, "linked");
        fs::create_symlink(elsewhere / n, dir / n);
    }
    ASSERT_EQ(RunTilmak(dir.path(), kPausingArgs, "  ").status, 0);
    for (const std::string& n : kPausingPackage) {
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(dir / n))) << n;
        EXPECT_TRUE(dir.ReadText(n) != "linked") << n;
        EXPECT_TRUE(elsewhere.ReadText(n) == "linked") << n << " was written through the link";
    }
}

}  // namespace
}  // namespace tilmak::test

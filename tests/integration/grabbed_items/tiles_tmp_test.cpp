// A script that grabs every tile type from ILBM pages, run with -L: the .TMP
// files hold exactly the records of the non-sparse slots, in slot order.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "support/ilbm_writer.h"
#include "support/run_tilmak.h"

namespace tilmak::test {
namespace {

// Works out, from the same pictures the program is given, the bytes a tile grab should produce,
// and compares them with the files it writes. One table of tile grids feeds both the GRAB commands
// and the slot positions, so script and expectation visit the slots in the same order. Page holds
// a screen with its mask and turns each slot into a record, skipping the slots that are off the
// grid or marked. The first test runs all the kinds in three formats; the second checks which
// masks -BIT removes, with and without -T8.
struct Kind {
    const char* word;  // START word
    int tmp;           // data index
    bool masked;
    int hw, xadd, yadd, xmult, ymult, perRow, realCols;
    int count;  // GRAB count (whole rows)
};

// The order matters: kinds with the same tmp are appended to one file in this order, and the -BIT
// test picks TILE8M and TILE16M by their index, 2 and 6.
const Kind kinds[] = {
    {"TILE8", 2, false, 8, 16, 16, 16, 16, 36, 19, 72},   {"ALT8", 2, false, 8, 16, 16, 8, 8, 36, 36, 36},
    {"TILE8M", 3, true, 8, 16, 16, 16, 16, 36, 19, 36},   {"ALT8M", 3, true, 8, 16, 16, 8, 8, 36, 36, 72},
    {"TILE16", 4, false, 16, 16, 16, 24, 24, 18, 12, 36}, {"ALT16", 4, false, 16, 24, 0, 16, 16, 18, 18, 18},
    {"TILE16M", 5, true, 16, 16, 16, 24, 24, 18, 12, 18}, {"ALT16M", 5, true, 16, 24, 0, 16, 16, 18, 18, 36},
    {"TILE32", 6, false, 32, 16, 16, 40, 40, 9, 7, 18},   {"ALT32", 6, false, 32, 24, 0, 32, 32, 9, 9, 9},
    {"TILE32M", 7, true, 32, 16, 16, 40, 40, 9, 7, 9},    {"ALT32M", 7, true, 32, 24, 0, 32, 32, 9, 9, 18},
};

// Indexed by Kind::tmp. No kind uses 0 or 1, so those names stay empty and the comparison starts
// at 2.
const char* const tmpfiles[8] = {"", "", "TILE8.TMP", "TILE8M.TMP", "TILE16.TMP", "TILE16M.TMP",
                                 "TILE32.TMP", "TILE32M.TMP"};

class Page {
public:
    Page(char fmt, Picture screen, Picture mask) : fmt_(fmt), s_(std::move(screen)), m_(std::move(mask)) {}

    int PixelsPerByte() const { return fmt_ == 'C' ? 4 : fmt_ == 'E' ? 8 : 1; }
    // Counts the passes over a record, not the bits of a pixel: C packs its two bits, and V its
    // eight, into a single pass.
    int Planes() const { return fmt_ == 'E' ? 4 : 1; }

    uint8_t Px(const Picture& p, int x, int y) const { return p.pixels[size_t(y) * p.width + x]; }

    // The byte of plane p over pixels xb*ppb.. of row y, in the adapter's layout.
    uint8_t Byte(const Picture& pic, int p, int y, int xb) const {
        uint8_t b = 0;
        if (fmt_ == 'C') {
            // The leftmost pixel takes the top two bits: pixels 3, 0, 1, 2 give 0xC6.
            for (int i = 0; i < 4; i++) b = uint8_t(b | ((Px(pic, xb * 4 + i, y) & 3) << (6 - 2 * i)));
        } else if (fmt_ == 'E') {
            for (int i = 0; i < 8; i++)
                if ((Px(pic, xb * 8 + i, y) >> p) & 1) b = uint8_t(b | (0x80 >> i));
        } else {
            b = Px(pic, xb, y);
        }
        return b;
    }

    uint8_t MaskByte(int y, int xb) const {
        // Only plane 0 of the mask counts, so on E a mask pixel of colour 2 is opaque and one of
        // colour 1 is transparent. On V any nonzero pixel masks the whole byte.
        uint8_t m = Byte(m_, 0, y, xb);
        return fmt_ == 'V' ? (m ? 0xFF : 0) : m;
    }

    // The corner mark as each adapter tests it.
    bool Marked(int x, int y) const {
        for (int r = 0; r < 8; r++)
            for (int i = 0; i < 8; i++) {
                uint8_t c = Px(s_, x + i, y + r);
                bool mark = r == 0 || i == 0;
                // C looks at only the first four pixels of each row, which is one byte. V ignores
                // the inside of the mark and compares just the low four bits of its edge.
                if (fmt_ == 'C' && i < 4 && c != (mark ? 3 : 0)) return false;
                if (fmt_ == 'E' && c != (mark ? 15 : 0)) return false;
                if (fmt_ == 'V' && mark && (c & 15) != 15) return false;
            }
        return true;
    }

    // With -BIT a masked tile without a transparent pixel loses its mask when
    // its size has a bit array.
    bool Opaque(int x, int y, int hw) const {
        for (int r = 0; r < hw; r++)
            for (int c = 0; c < hw / PixelsPerByte(); c++)
                if (MaskByte(y + r, x / PixelsPerByte() + c)) return false;
        return true;
    }

    // The expected file content for one kind: for each slot kept, the mask if there is one, then
    // every plane in full, row by row.
    std::vector<uint8_t> Records(const Kind& k, bool bitArrays = false) const {
        std::vector<uint8_t> out;
        int ppb = PixelsPerByte();
        for (int slot = 0; slot < k.count; slot++) {
            int c = slot % k.perRow, r = slot / k.perRow;
            // Slot numbers advance by perRow even though only realCols columns hold tiles. TILE8
            // slot 37 is column 1 of row 1, at pixel 32,32; slots 19 to 35 give no record.
            if (c >= k.realCols) continue;
            int x = c * k.xmult + k.xadd, y = r * k.ymult + k.yadd;
            if (Marked(x, y)) continue;
            // The division is exact because every x the table yields is a multiple of 8.
            int xb = x / ppb, wb = k.hw / ppb;
            bool dropMask = k.masked && bitArrays && Opaque(x, y, k.hw);
            if (k.masked && !dropMask)
                for (int row = 0; row < k.hw; row++)
                    for (int col = 0; col < wb; col++) out.push_back(MaskByte(y + row, xb + col));
            for (int p = 0; p < Planes(); p++)
                for (int row = 0; row < k.hw; row++)
                    for (int col = 0; col < wb; col++) {
                        uint8_t b = Byte(s_, p, y + row, xb + col);
                        // Pixels under the mask are stored as 0. When the mask was dropped its
                        // bytes are all 0, so this changes nothing.
                        out.push_back(k.masked ? uint8_t(b & ~MaskByte(y + row, xb + col)) : b);
                    }
        }
        return out;
    }

private:
    char fmt_;
    Picture s_, m_;
};

// The x * y term makes the step between pixels differ from row to row, so neighbouring tiles
// differ and a wrong position shows up. With 2 colours and seed 5, a pixel is 1 exactly where x
// and y are both even.
void Pattern(Picture& p, int colours, int seed) {
    for (int y = 0; y < p.height; y++)
        for (int x = 0; x < p.width; x++)
            p.pixels[size_t(y) * p.width + x] = uint8_t((x * 7 + y * 13 + x * y + seed) % colours);
}

void Mark(Picture& p, int x, int y, uint8_t colour) {
    for (int r = 0; r < 8; r++)
        for (int i = 0; i < 8; i++) p.pixels[size_t(y + r) * p.width + x + i] = (r == 0 || i == 0) ? colour : 0;
}

TEST(TileTmpFiles, EveryTileTypeOnEveryAdapter) {
    for (char fmt : {'C', 'E', 'V'}) {
        SCOPED_TRACE(std::string(1, fmt));
        const int planes = fmt == 'C' ? 2 : fmt == 'E' ? 4 : 8;
        Picture screen = MakePicture(320, 200), mask = MakePicture(320, 200);
        Pattern(screen, 1 << planes, 0);
        // C gets all four mask values, so a mask pixel can also cover just one of its two bits.
        Pattern(mask, fmt == 'C' ? 4 : 2, 5);
        // 31 counts as a mark on V because its low four bits are 15.
        const uint8_t mark = fmt == 'C' ? 3 : fmt == 'E' ? 15 : 31;
        // Marks on slots of several grids: 16x16 slot 1, 8x8 slot 37, 32x32 ALT slot 4.
        Mark(screen, 40, 16, mark);
        Mark(screen, 32, 32, mark);
        Mark(screen, 152, 0, mark);
        IlbmOptions opt;
        opt.planes = planes;
        opt.compress = true;
        TempDir dir;
        std::string letter(1, fmt);
        // The script says only LOAD PAGE; the screen's file name adds the format letter, and the
        // mask's adds M before it.
        dir.Write("PAGE" + letter + ".LBM", MakeILBM(screen, opt));
        dir.Write("PAGEM" + letter + ".LBM", MakeILBM(mask, opt));
        std::string script = "BEGIN TST\r\n";
        for (const Kind& k : kinds)
            script += std::string("START ") + k.word + "\r\nLOAD PAGE\r\nGRAB " + std::to_string(k.count) + "\r\n";
        script += "END\r\n";
        dir.Write("TILES.SCR", script);

        RunResult r = RunTilmak(dir.path(), {"-" + letter, "-L", "-F", "TILES.SCR"});
        ASSERT_EQ(r.status, 0) << r.out << r.err;

        Page page(fmt, screen, mask);
        for (int d = 2; d <= 7; d++) {
            SCOPED_TRACE(tmpfiles[d]);
            std::vector<uint8_t> want;
            for (const Kind& k : kinds)
                if (k.tmp == d) {
                    auto rec = page.Records(k);
                    want.insert(want.end(), rec.begin(), rec.end());
                }
            ASSERT_TRUE(dir.Exists(tmpfiles[d]));
            std::vector<uint8_t> got = dir.Read(tmpfiles[d]);
            // The sizes are compared on their own so that a failure reports them; the byte
            // comparison gives only true or false.
            EXPECT_EQ(got.size(), want.size());
            EXPECT_TRUE(got == want);
        }
    }
}

TEST(TileTmpFiles, BitDropsTheMasksOfOpaqueTiles) {
    // EGA: even mask colours are opaque. Tiles in the left half of the page get
    // an all-opaque mask, the others a pattern.
    Picture screen = MakePicture(320, 200), mask = MakePicture(320, 200);
    Pattern(screen, 16, 0);
    Pattern(mask, 2, 5);
    // Colour 2 has plane 0 clear, so these columns mask nothing. In the other half every tile
    // keeps some transparent pixels.
    for (int y = 0; y < 200; y++)
        for (int x = 0; x < 160; x++) mask.pixels[size_t(y) * 320 + x] = 2;
    Mark(screen, 40, 16, 15);
    IlbmOptions opt;
    opt.planes = 4;
    for (bool t8 : {false, true}) {
        SCOPED_TRACE(t8 ? "-T8" : "without -T8");
        TempDir dir;
        dir.Write("PAGEE.LBM", MakeILBM(screen, opt));
        dir.Write("PAGEME.LBM", MakeILBM(mask, opt));
        dir.Write("B.SCR", "BEGIN TST\r\nSTART TILE8M\r\nLOAD PAGE\r\nGRAB 36\r\n"
                           "START TILE16M\r\nLOAD PAGE\r\nGRAB 36\r\nEND\r\n");
        std::vector<std::string> args = {"-E", "-L", "-F", "-BIT"};
        if (t8) args.push_back("-T8");
        args.push_back("B.SCR");
        RunResult r = RunTilmak(dir.path(), args);
        ASSERT_EQ(r.status, 0) << r.out << r.err;
        Page page('E', screen, mask);
        Kind tile8m = kinds[2], tile16m = kinds[6];
        // 36 slots are one row of TILE8M but two of TILE16M; the script's GRAB counts must match.
        tile8m.count = tile16m.count = 36;
        // 8x8 masks are dropped only with -T8, whereas the 16x16 ones go in both runs.
        auto want8 = page.Records(tile8m, t8);
        // The mark at 40,16 removes slot 1, leaving 11 opaque tiles and 12 with a mask: 11 * 128 +
        // 12 * 160 = 3328 bytes, against 3680 with every mask kept.
        auto want16 = page.Records(tile16m, true);
        EXPECT_TRUE(dir.Read("TILE8M.TMP") == want8) << dir.Read("TILE8M.TMP").size() << " " << want8.size();
        EXPECT_TRUE(dir.Read("TILE16M.TMP") == want16) << dir.Read("TILE16M.TMP").size() << " " << want16.size();
        // Some tiles lost their mask: 16x16 records of 128 and of 160 bytes.
        EXPECT_LT(want16.size(), page.Records(tile16m, false).size());
    }
}

}  // namespace
}  // namespace tilmak::test

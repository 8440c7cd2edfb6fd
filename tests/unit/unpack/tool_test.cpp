// The commands on package files in a folder: list, verify (with --tmp),
// export, and the command line's errors.
#include <gtest/gtest.h>

#include <strings.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "grab/munge.h"
#include "pkgbuild.h"
#include "support/scratchdir.h"
#include "platform/font8x16.h"
#include "unpack/image.h"
#include "unpack/sheet.h"
#include "unpack/tool.h"

namespace tilmak::unpack {
namespace {

namespace fs = std::filesystem;
using test::NamedItem;
using test::PackagePlan;
using test::Pattern;

// Each test that needs files writes packages from BuildPackage, and any extra files, into a
// ScratchDir and then runs the whole command in the same process through Unpack, which hands back
// status, output and error text. Names are relative to the working folder, so the ScratchDir is
// declared before anything is written. Plan is the small package most tests share, and its chunk
// numbers 0 to 6 appear in the expected messages and file names. Exported PNG files are read back
// with ReadPNG and compared pixel by pixel, with LoadSheet and LabelIn doing this for tile sheets.
void WriteBytes(const std::string& name, const std::vector<uint8_t>& v) {
    test::WriteWholeFile(name, std::string(v.begin(), v.end()));
}

// A file whose optional is unset is skipped, so a reset() before the call makes it absent on disk.
// Names come from the PackageFiles, so a changed name changes the file written. Files already in
// the folder are not removed.
void WritePackage(const PackageFiles& f, const std::string& dir = ".") {
    if (f.graph) WriteBytes(dir + "/" + f.graphName, *f.graph);
    if (f.head) WriteBytes(dir + "/" + f.headName, *f.head);
    if (f.dict) WriteBytes(dir + "/" + f.dictName, *f.dict);
    if (f.info) WriteBytes(dir + "/" + f.infoName, *f.info);
    if (f.hsource) test::WriteWholeFile(dir + "/" + f.hName, *f.hsource);
}

struct Outcome {
    int status;
    std::string out, err;
};
// The arguments start at the command, without a program name. Output and errors go to separate
// streams, so a test can ask for one to be empty.
Outcome Unpack(const std::vector<std::string>& args) {
    std::ostringstream out, err;
    const int st = UnpackMain(args, out, err);
    return {st, out.str(), err.str()};
}

// EGA: a 16x8 masked picture whose left half is transparent, two 16x16 tiles
// with a sparse slot between them, a font.
PackagePlan Plan() {
    PackagePlan s;
    s.adapter = 'E';
    // Five planes of 2 bytes by 8 rows, 16 bytes each and 80 in all: the mask first, then colour
    // planes 0 to 3. Colour plane n therefore starts at 16 * (n + 1), which gives 16 and 48 below.
    std::vector<uint8_t> picm(5 * 2 * 8, 0);
    for (int y = 0; y < 8; y++) {
        picm[y * 2] = 0xFF;                 // mask: left byte column transparent
        picm[16 + y * 2 + 1] = 0xF0;        // plane 0: pixels 8..11 colour 1
        picm[16 * 3 + y * 2 + 1] = 0x0F;    // plane 2: pixels 12..15 colour 4
    }
    // The chunks become 0 the masked picture table, 1 the font, 2 LOGO, 3 to 5 the tile slots with
    // 4 sparse, and 6 DATA, whatever the order of these lines.
    s.picms.push_back({"LOGO", picm, 2, 8});
    s.tiles[2] = {Pattern(128, 1), std::nullopt, Pattern(128, 2)};
    s.fonts.push_back(test::MakeFont('E', false, 8, 65, {6, 7}));
    s.externs.push_back({"DATA", {1, 2, 3}});
    return s;
}

TEST(Tool, ListNamesEveryChunk) {
    test::ScratchDir dir;
    WritePackage(test::BuildPackage(Plan()));
    const Outcome r = Unpack({"list"});
    EXPECT_EQ(r.status, 0) << r.err;
    // This count includes the sparse slot; the totals further down give 6 chunks and 1 sparse.
    EXPECT_NE(r.out.find("EGAGRAPH.TST: 7 chunks"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("LOGOPICM"), std::string::npos);
    EXPECT_NE(r.out.find("sparse"), std::string::npos);
    // The search for the tile line starts behind the totals heading, since the same words may come
    // up earlier in the listing.
    const size_t tot = r.out.find("totals:");
    ASSERT_NE(tot, std::string::npos);
    const size_t line = r.out.find("16x16 tile", tot);
    // Both searches must land on the same place: the first "2 chunks" on or after the 16x16 line
    // has to go straight on with ", 1 sparse,".
    EXPECT_EQ(r.out.find("2 chunks, 1 sparse,", line), r.out.find("2 chunks", line)) << r.out;
    EXPECT_NE(r.out.find("all: 6 chunks, 1 sparse tiles"), std::string::npos);
    EXPECT_NE(r.out.find("DATA"), std::string::npos);
}

TEST(Tool, VerifyAndItsFaults) {
    test::ScratchDir dir;
    PackageFiles f = test::BuildPackage(Plan());
    WritePackage(f);
    // Names folder, adapter and extension outright; the later runs leave them out and must find
    // the same package.
    Outcome r = Unpack({"verify", ".", "-E", "TST"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("every check holds"), std::string::npos);

    // A flipped byte in the header: the fault names the header file.
    std::vector<uint8_t> head = *f.head;
    // Byte 9 is the low byte of entry 3, so the flip moves the offset of the first tile by 64.
    head[3 * 3] ^= 0x40;
    WriteBytes(f.headName, head);
    r = Unpack({"verify"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("tilmak-unpack: EGAHEAD.TST: chunk 3"), std::string::npos) << r.err;
    // Puts the good header back, so that the next faults come from the cut graphics file alone.
    WriteBytes(f.headName, *f.head);

    // A truncated graphics file.
    std::vector<uint8_t> g(f.graph->begin(), f.graph->end() - 3);
    WriteBytes(f.graphName, g);
    r = Unpack({"verify"});
    EXPECT_EQ(r.status, 1);
    // The message has to tell the size found on disk, not the one the header expects.
    EXPECT_NE(r.err.find("the graphics file is " + std::to_string(g.size()) + " bytes"), std::string::npos) << r.err;
    // list checks the package as well and fails with the same status.
    r = Unpack({"list"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("EGAGRAPH.TST"), std::string::npos) << r.err;
}

// The listing for programs: a line a chunk, and the decoded bytes in order.
TEST(Tool, ChunksForPrograms) {
    test::ScratchDir dir;
    WritePackage(test::BuildPackage(Plan()));
    const Outcome r = Unpack({"chunks", "--data", "all.bin"});
    EXPECT_EQ(r.status, 0) << r.err;
    std::istringstream lines(r.out);
    std::vector<std::string> flags;
    std::vector<uint32_t> at;
    uint32_t n, coded, decoded, total = 0;
    int64_t off;
    std::string flag;
    // Five fields a line: number, offset, coded length, decoded length and flag. The offset is
    // read as signed because a sparse slot has a negative one. The loop ends at the first field
    // that does not parse.
    while (lines >> n >> off >> coded >> decoded >> flag) {
        EXPECT_EQ(n, flags.size());
        EXPECT_EQ(off < 0, flag == "s") << r.out;
        flags.push_back(flag);
        // Chunks follow each other in the data file without gaps, so a chunk starts at the sum of
        // the decoded lengths before it.
        at.push_back(total);
        total += decoded;
    }
    // The picture table, the font, the picture, the tiles around the empty slot, the data.
    EXPECT_EQ(flags, (std::vector<std::string>{"p", "p", "p", "-", "s", "-", "p"})) << r.out;
    std::ifstream in("all.bin", std::ios::binary);
    const std::vector<uint8_t> all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Has to hold before the iterator sums below, which would otherwise run past the end.
    ASSERT_EQ(all.size(), total);
    // Chunk 5 is the tile behind the sparse slot. Finding its pattern at this place shows that the
    // empty slot put nothing into the file.
    EXPECT_EQ(std::vector<uint8_t>(all.begin() + at[5], all.begin() + at[5] + 128), Pattern(128, 2));
    EXPECT_EQ(std::vector<uint8_t>(all.end() - 3, all.end()), (std::vector<uint8_t>{1, 2, 3}));
    // Bytes that cannot be written, though they all fit the stream's buffer.
    const Outcome full = Unpack({"chunks", "--data", "/dev/full"});
    EXPECT_EQ(full.status, 1);
    EXPECT_NE(full.err.find("/dev/full: cannot be written"), std::string::npos) << full.err;
}

// A package without its graphics file never holds, not even one without
// chunks (for which tilmak writes none).
TEST(Tool, VerifyFailsWithoutTheGraphicsFile) {
    for (const bool empty : {true, false}) {
        SCOPED_TRACE(empty ? "no chunks" : "chunks");
        test::ScratchDir dir;
        PackageFiles f = test::BuildPackage(empty ? PackagePlan{} : Plan());
        // For the empty plan there is nothing to remove; for Plan() this takes away a file that
        // was really built.
        f.graph.reset();
        WritePackage(f);
        const Outcome r = Unpack({"verify"});
        EXPECT_EQ(r.status, 1);
        // The exact text shows that the absent file is the one fault, with none for each chunk
        // that could not be read.
        EXPECT_EQ(r.out, "EGAGRAPH.TST: 1 fault\n");
        EXPECT_EQ(r.err.rfind("tilmak-unpack: EGAGRAPH.TST: is missing", 0), 0u) << r.err;
    }
}

TEST(Tool, CompareWithTmpFiles) {
    test::ScratchDir dir;
    const PackagePlan s = Plan();
    WritePackage(test::BuildPackage(s));
    WriteBytes("PICM.TMP", s.picms[0].data);
    // TILE16.TMP holds the stored tiles back to back, with nothing for the sparse slot: 2 * 128 =
    // 256 bytes.
    std::vector<uint8_t> tiles = *s.tiles[2][0];
    tiles.insert(tiles.end(), s.tiles[2][2]->begin(), s.tiles[2][2]->end());
    WriteBytes("TILE16.TMP", tiles);
    WriteBytes("FONT.TMP", s.fonts[0]);
    Outcome r = Unpack({"verify", "--tmp"});
    EXPECT_EQ(r.status, 0) << r.err;
    // Byte 200 lies in the second tile, which starts at 128: 200 - 128 = 72. That tile is chunk 5,
    // not 4, because the sparse slot has a number but no bytes in the file.
    tiles[200] ^= 1;
    WriteBytes("TILE16.TMP", tiles);
    // The folder can be given after the equals sign; the plain option above takes the current one.
    r = Unpack({"verify", "--tmp=."});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("TILE16.TMP: chunk 5 (TILE16) differs from the bytes at 128, first at byte 72"),
              std::string::npos)
        << r.err;
    // TILE16.TMP is still the altered one, so this run has two faults, and the test looks just for
    // the absent file.
    fs::remove("FONT.TMP");
    r = Unpack({"verify", "--tmp"});
    EXPECT_NE(r.err.find("FONT.TMP: is missing"), std::string::npos) << r.err;
}

// Pixels lie row by row, w to a row, as 0xRRGGBBAA. There is no bounds check, so x and y must be
// inside the picture.
uint32_t At(const std::vector<uint32_t>& px, int w, int x, int y) { return px[size_t(y) * w + x]; }

TEST(Tool, ExportWritesPicturesSheetsAndManifest) {
    test::ScratchDir dir;
    WritePackage(test::BuildPackage(Plan()));
    const Outcome r = Unpack({"export", "--out", "png"});
    ASSERT_EQ(r.status, 0) << r.err;
    int w, h;
    std::vector<uint32_t> px;
    std::string why;
    ASSERT_TRUE(ReadPNG("png/0002_PICM_LOGOPICM.png", w, h, px, why)) << why;
    // Two byte columns of eight pixels make a width of 16. The sizes must hold before the pixels
    // are looked up.
    ASSERT_EQ(w, 16);
    ASSERT_EQ(h, 8);
    // The low byte is the alpha value; the colour under a transparent pixel is left open.
    EXPECT_EQ(At(px, w, 0, 0) & 0xFF, 0u);             // transparent
    EXPECT_EQ(At(px, w, 8, 3), 0x0000AAFFu);            // colour 1, opaque
    EXPECT_EQ(At(px, w, 12, 7), 0xAA0000FFu);           // colour 4
    // The page, twice as large: slots at (16,16), (40,16) and (64,16).
    ASSERT_TRUE(ReadPNG("png/TILE16_page1.png", w, h, px, why)) << why;
    // The sheet is the 320 by 200 page at double size, so the slots at x 16, 40 and 64 start at
    // 32, 80 and 128. The 10 added below gives a point well inside a tile of 32 sheet pixels.
    EXPECT_EQ(w, 640);
    EXPECT_EQ(h, 400);
    EXPECT_EQ(At(px, w, 32 + 10, 32 + 10) & 0xFF, 0xFFu);
    EXPECT_EQ(At(px, w, 80 + 10, 32 + 10) & 0xFF, 0u);  // the sparse slot is empty
    EXPECT_EQ(At(px, w, 128 + 10, 32 + 10) & 0xFF, 0xFFu);
    // The third tile ends at 160, so x = 200 is on the bare page.
    EXPECT_EQ(At(px, w, 200, 32 + 10) & 0xFF, 0u);      // and so is the page round them
    ASSERT_TRUE(ReadPNG("png/0001_FONT.png", w, h, px, why)) << why;
    // A grid of 16 by 16 character cells, each 8 by 9 pixels: one more than the widest character
    // (7) and the height (8).
    EXPECT_EQ(w, 16 * 8);
    EXPECT_EQ(h, 16 * 9);
    EXPECT_EQ(test::ReadWholeFile("png/0006_EXTERN_DATA.bin"), std::string("\1\2\3"));
    const std::string m = test::ReadWholeFile("png/manifest.json");
    // The manifest lists the sparse slot too, so all seven numbers are there. The comma at the end
    // keeps 1 from matching a longer number such as 10.
    for (int n = 0; n < 7; n++) EXPECT_NE(m.find("{\"number\": " + std::to_string(n) + ","), std::string::npos) << n;
    // Widths are keyed by character code: the font starts at 65 with widths 6 and 7.
    EXPECT_NE(m.find("\"widths\": {\"65\": 6, \"66\": 7}"), std::string::npos) << m;
    EXPECT_NE(m.find("\"sparse\": true"), std::string::npos);
    EXPECT_NE(m.find("\"file\": \"TILE16_page1.png\""), std::string::npos);
}

// A tile sheet read back; the page's pixel (0, 0) is where the room made
// above and left of it ends.
struct SheetPng {
    int w = 0, h = 0, left = 0, top = 0;
    std::vector<uint32_t> px;   // 0xRRGGBBAA
    // A point outside the sheet reads as 0, fully transparent, so LabelIn may look past the edges.
    uint32_t At(int x, int y) const { return x < 0 || y < 0 || x >= w || y >= h ? 0 : px[size_t(y) * w + x]; }
};

SheetPng LoadSheet(const std::string& file) {
    SheetPng s;
    std::string why;
    EXPECT_TRUE(ReadPNG(file, s.w, s.h, s.px, why)) << file << ": " << why;
    // Extra room is added only at the left and the top, so the page is the bottom right part of
    // the sheet. What the sheet has beyond 320 or 200 times the scale is the shift; a sheet of
    // just the page gives 0.
    s.left = s.w - 320 * kSheetScale;
    s.top = s.h - 200 * kSheetScale;
    return s;
}

// Whether text stands, in the program's font at half height on black,
// with its box's top-left corner somewhere in the rectangle.
bool LabelIn(const SheetPng& s, int x0, int y0, int x1, int y1, const std::string& text, uint32_t ink) {
    for (int y = y0; y < y1; y++)
        for (int x = x0; x < x1; x++) {
            // Tries one place for the label and gives up at the first pixel that differs. The
            // match is exact: the ground must be opaque black, and a transparent pixel does not
            // count as black.
            bool all = true;
            for (size_t k = 0; k < text.size() && all; k++)
                for (int r = 0; r < 7 && all; r++)
                    for (int i = 0; i < 7 && all; i++) {
                        // Half height means every second row of the 16-row character: r = 0 to 6
                        // reads rows 0, 2 and so on to 12. The first seven columns are compared,
                        // 0x80 being the leftmost.
                        const bool bit = pc::font8x16[uint8_t(text[k])][2 * r] & (0x80 >> i);
                        // The text starts one pixel in from the corner of its box, and each
                        // character is 8 pixels further on.
                        all = s.At(x + 1 + 8 * int(k) + i, y + 1 + r) == (bit ? ink << 8 | 0xFF : 0xFFu);
                    }
            if (all) return true;
        }
    return false;
}

// The tiles sit where the page had them, a page a picture, each with its number.
TEST(Tool, TileSheetsAreThePagesTheTilesCameFrom) {
    struct Want {
        const char* file;
        uint32_t number;   // a set's: the place in the set
        int slot;          // on its page
        bool alt;          // the grid of its page
        bool sparse;
    };
    struct Case {
        const char* what;
        int kind;   // 0 TILE8 (a set), 2 TILE16, 4 TILE32
        int count;
        // Tells by slot number which slots are left empty; the lambdas capture nothing, so they
        // fit a plain function pointer.
        bool (*sparse)(int);
        std::vector<Want> wants;
        std::vector<const char*> files;
    };
    // The grid is not stored but shows in the slots that are empty. Eighteen 16x16 slots with 12
    // to 17 empty are taken for a TILE page, eighteen full ones for an ALT page. In the third case
    // tile 20 is on the second page at slot 20 - 18 = 2. An 8x8 set has no empty slots, so its
    // size decides: 19 tiles fit the TILE page, 20 do not.
    const Case cases[] = {
        {"a TILE page", 2, 18, [](int i) { return i == 3 || i >= 12; },
         {{"TILE16_page1.png", 5, 5, false, false}, {"TILE16_page1.png", 3, 3, false, true},
          {"TILE16_page1.png", 11, 11, false, false}},
         {"TILE16_page1.png"}},
        {"an ALT page", 2, 18, [](int) { return false; },
         {{"TILE16_page1.png", 0, 0, true, false}, {"TILE16_page1.png", 13, 13, true, false}},
         {"TILE16_page1.png"}},
        {"a TILE row, then an ALT row", 2, 36, [](int i) { return i < 18 && i >= 12; },
         {{"TILE16_page1.png", 11, 11, false, false}, {"TILE16_page2.png", 20, 2, true, false}},
         {"TILE16_page1.png", "TILE16_page2.png"}},
        {"36 tiles a TILE32 page", 4, 45, [](int i) { return i % 9 >= 7; },
         {{"TILE32_page1.png", 33, 33, false, false}, {"TILE32_page2.png", 36, 0, false, false},
          {"TILE32_page2.png", 42, 6, false, false}},
         {"TILE32_page1.png", "TILE32_page2.png"}},
        {"an 8x8 set that the TILE page holds", 0, 36, [](int i) { return i >= 19; },
         {{"TILE8_page1.png", 18, 18, false, false}},
         {"TILE8_page1.png"}},
        {"an 8x8 set of more tiles", 0, 36, [](int i) { return i > 19; },
         {{"TILE8_page1.png", 0, 0, true, false}, {"TILE8_page1.png", 19, 19, true, false}},
         {"TILE8_page1.png"}},
    };
    const Palette pal = DefaultPalette('E');
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new folder for each case, so no sheets of the case before are left to be listed.
        test::ScratchDir dir;
        PackagePlan s;
        const Kind kind = Kind(K_TILE8 + c.kind);
        const uint32_t bytes = TileBytes(kind, 'E');
        // The tiles without the empty slots, in order. Number n of an 8x8 set means the n-th of
        // these, not slot n of the plan.
        std::vector<std::vector<uint8_t>> stored;
        for (int i = 0; i < c.count; i++) {
            if (c.sparse(i)) {
                s.tiles[c.kind].push_back(std::nullopt);
                continue;
            }
            // The seed is the slot number plus one, so a tile drawn in another's place can be told
            // apart.
            s.tiles[c.kind].push_back(Pattern(bytes, uint32_t(i + 1)));
            stored.push_back(*s.tiles[c.kind].back());
        }
        WritePackage(test::BuildPackage(s));
        const Outcome r = Unpack({"export", "--out", "png"});
        ASSERT_EQ(r.status, 0) << r.err;
        std::vector<std::string> sheets;
        for (const auto& e : fs::directory_iterator("png"))
            if (e.path().filename().string().rfind("TILE", 0) == 0) sheets.push_back(e.path().filename().string());
        // A directory is listed in no fixed order, so the names are sorted before the comparison.
        // Comparing the whole list also catches a page too many.
        std::sort(sheets.begin(), sheets.end());
        EXPECT_EQ(sheets, std::vector<std::string>(c.files.begin(), c.files.end()));

        for (const Want& w : c.wants) {
            SCOPED_TRACE("tile " + std::to_string(w.number));
            const SheetPng sh = LoadSheet("png/" + std::string(w.file));
            const pagerules::TileGrid& g = SheetGrid(TilePixels(kind), w.alt);
            int x, y;
            SlotPixel(g, w.slot, x, y);
            const int px = TilePixels(kind), S = kSheetScale;
            // From page pixels to sheet pixels: scaled first, then moved by the room at the left
            // and top. A slot at (40, 16) at scale 2 starts at left + 80, top + 32.
            const int sx = sh.left + x * S, sy = sh.top + y * S;
            if (w.sparse) {
                // The whole area of an empty slot must be transparent, so its number has to stand
                // outside it.
                for (int j = 0; j < px * S; j++)
                    for (int i = 0; i < px * S; i++) ASSERT_EQ(sh.At(sx + i, sy + j) & 0xFF, 0u) << i << "," << j;
            } else {
                // The set's tiles are the stored ones; a chunk's, every slot.
                const std::vector<uint8_t>& data =
                    c.kind == 0 ? stored[w.number] : *s.tiles[c.kind][w.number];
                // ItemImage takes the width in bytes of eight pixels, so a 16x16 tile is 2 by 16.
                // The last argument says that there is no mask.
                const Image img = ItemImage(data.data(), 'E', uint32_t(px / 8), uint32_t(px), false);
                // Each tile pixel must fill a block of S by S sheet pixels; the expected colour
                // comes from the default palette, made opaque.
                for (int j = 0; j < px; j++)
                    for (int i = 0; i < px; i++)
                        for (int d = 0; d < S; d++)
                            ASSERT_EQ(sh.At(sx + i * S + d, sy + j * S + d), pal.rgb[img.colour[size_t(j * px + i)]] << 8 | 0xFF)
                                << i << "," << j;
            }
            // On this grid each tile has its own number in the 16 sheet pixels above it, grey for
            // an empty slot and white for a stored tile.
            if (!g.alt) {
                EXPECT_TRUE(LabelIn(sh, sx, sy - 16, sx + px * S, sy, std::to_string(w.number), w.sparse ? 0x8C8C8C : 0xFFFFFF));
            } else {
                // On the ALT grid the numbers stand at the edges: the column above the grid, and
                // left of it the number of the row's first tile, which is w.number - col. With six
                // tiles to a row, say, tile 13 would be column 1 of the row marked 12.
                const int col = w.slot % g.perRow;
                EXPECT_TRUE(LabelIn(sh, sx - 8, sh.top + g.yadd * S - 24, sx + px * S, sh.top + g.yadd * S,
                                    std::to_string(col), 0xFFFFFF)) << "column " << col;
                EXPECT_TRUE(LabelIn(sh, 0, sy, sh.left + g.xadd * S, sy + px * S, std::to_string(w.number - uint32_t(col)),
                                    0xFFFFFF)) << "row";
            }
        }
    }
}

TEST(Tool, ExportUnmungesVgaItems) {
    test::ScratchDir dir;
    PackagePlan s;
    s.adapter = 'V';
    std::vector<uint8_t> linear(8 * 2);
    // The values 16 to 31 are all different, so any pixel put in the wrong place shows.
    for (int i = 0; i < 16; i++) linear[size_t(i)] = uint8_t(i + 16);
    std::vector<uint8_t> planar = linear;
    // Rearranges the copy in place into the planar order in which the package stores it; the
    // export has to turn this back into the linear order.
    VL_MungePic(planar.data(), 8, 2);
    s.pics.push_back({"P", planar, 8, 2});
    std::vector<uint8_t> tile(64);
    for (int i = 0; i < 64; i++) tile[size_t(i)] = uint8_t(i);
    std::vector<uint8_t> ptile = tile;
    VL_MungePic(ptile.data(), 8, 8);
    s.tiles[0] = {ptile};
    // Gives the tile a chunk of its own instead of an 8x8 set.
    s.t8PerTile = true;
    WritePackage(test::BuildPackage(s));
    // A palette whose colour i is (i, i, i).
    std::vector<uint8_t> lbm = {'F', 'O', 'R', 'M', 0, 0, 3, 4, 'P', 'B', 'M', ' ', 'C', 'M', 'A', 'P', 0, 0, 3, 0};
    // 256 colours of three bytes are 768, or 0x300, the length given in the CMAP chunk above.
    for (int i = 0; i < 256; i++) lbm.insert(lbm.end(), {uint8_t(i), uint8_t(i), uint8_t(i)});
    WriteBytes("PAL.LBM", lbm);
    Outcome r = Unpack({"export", "-X", "--out=png", "--palette", "PAL.LBM"});
    ASSERT_EQ(r.status, 0) << r.err;
    int w, h;
    std::vector<uint32_t> px;
    std::string why;
    ASSERT_TRUE(ReadPNG("png/0001_PIC_PPIC.png", w, h, px, why)) << why;
    // With colour i as (i, i, i) the red byte of a pixel is its colour number, so the picture can
    // be compared with the linear bytes directly.
    for (int i = 0; i < 16; i++) EXPECT_EQ(px[size_t(i)] >> 24, uint32_t(i + 16)) << i;
    ASSERT_TRUE(ReadPNG("png/TILE8_page1.png", w, h, px, why)) << why;
    // The first slot is at (16, 16) on the page, so at 32 on the sheet, and each tile pixel is two
    // sheet pixels wide and high.
    for (int i = 0; i < 64; i++) EXPECT_EQ(At(px, w, 32 + 2 * (i % 8), 32 + 2 * (i / 8)) >> 24, uint32_t(i)) << i;
    // A palette file that cannot be read must fail the run and be named, not be replaced by the
    // default colours.
    r = Unpack({"export", "--out=png", "--palette", "NONE.LBM"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("NONE.LBM"), std::string::npos);
}

TEST(Tool, HelpAndVersion) {
    // Help and version win over the rest of the line, wherever they stand: the export case has a
    // command and an option in front. No package is needed, so there is no folder here.
    struct C { std::vector<std::string> args; const char* starts; };
    const C cases[] = {
        {{"--help"}, "usage: tilmak-unpack list"},
        {{"-h"}, "usage: tilmak-unpack list"},
        {{"-?"}, "usage: tilmak-unpack list"},
        {{"export", "--out", "x", "--help"}, "usage: tilmak-unpack list"},
        {{"--version"}, "tilmak-unpack 0.40 ("},
        {{"verify", "--version"}, "tilmak-unpack 0.40 ("},
    };
    for (const C& c : cases) {
        const Outcome r = Unpack(c.args);
        EXPECT_EQ(r.status, 0) << c.args.back();
        EXPECT_EQ(r.out.rfind(c.starts, 0), 0u) << r.out;
        EXPECT_EQ(r.err, "");
    }
    const std::string help = Unpack({"--help"}).out;
    for (const char* o : {"list", "verify", "export", "-X", "--tmp", "--out", "--palette", "--version", "Exit status"})
        EXPECT_NE(help.find(o), std::string::npos) << o;
    // The first line break is the last character, so the version is one line.
    EXPECT_EQ(Unpack({"--version"}).out.find('\n'), Unpack({"--version"}).out.size() - 1);
}

TEST(Tool, CommandLineAndFolderErrors) {
    test::ScratchDir dir;
    // Status 2 is for a command line that makes no sense, 1 for a sound one whose folder or
    // package cannot be used. The folder is still empty at this point, which the "no package"
    // cases depend on.
    struct C { std::vector<std::string> args; int status; const char* words; };
    const C cases[] = {
        {{}, 2, "usage"},
        {{"unpack"}, 2, "unknown command"},
        {{"list", "--bogus"}, 2, "unknown option"},
        {{"export"}, 2, "needs --out"},
        {{"list", "--out=x"}, 2, "belong to export"},
        {{"list", "--data=x"}, 2, "belongs to chunks"},
        {{"list"}, 1, "no package"},
        {{"list", "-V", "ABC"}, 1, "for the adapter letter V with the extension ABC"},
        // A folder that is not there: the word may be an extension too.
        {{"list", "nonexist"}, 1, "there is no folder 'nonexist', and no package with the extension nonexist in '.'"},
        {{"verify", "out/E"}, 1, "there is no folder 'out/E'"},
        {{"list", ".", "nonexist"}, 1, "tilmak-unpack: no package with the extension nonexist in '.'"},
    };
    for (const C& c : cases) {
        const Outcome r = Unpack(c.args);
        EXPECT_EQ(r.status, c.status) << c.words;
        EXPECT_NE(r.err.find(c.words), std::string::npos) << r.err;
    }
    PackagePlan s = Plan();
    WritePackage(test::BuildPackage(s));
    // The second package has the same extension but another adapter. The pictures, tiles and font
    // were made for EGA, so they are dropped and just the extern is left, whose bytes do not
    // depend on the adapter.
    s.adapter = 'V';
    s.picms.clear();
    s.tiles[2].clear();
    s.fonts.clear();
    WritePackage(test::BuildPackage(s));
    // With two packages in one folder and no choice given the command must refuse, not take the
    // first it finds.
    Outcome r = Unpack({"list"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("several packages"), std::string::npos) << r.err;
    // The adapter letter settles it, in lower case as well.
    r = Unpack({"list", "-v"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("VGAGRAPH.TST"), std::string::npos);
}

}  // namespace
}  // namespace tilmak::unpack

namespace tilmak::unpack {
namespace {

TEST(FindPackage, NamesInAnyCaseAndTheCutHeaderName) {
    test::ScratchDir dir;
    PackagePlan s = Plan();
    // Four letters: the data files keep the whole extension, while the header source has it cut to
    // three, so LON has to be matched with LONG.
    s.ext = "LONG";
    PackageFiles f = test::BuildPackage(s);
    EXPECT_EQ(f.headName, "EGAHEAD.LONG");
    EXPECT_EQ(f.hName, "GFXE_LON.H");
    // Two of the five files are written in lower case and the rest in upper case, so the search
    // must bring both spellings together as one package.
    f.graphName = "egagraph.long";
    f.infoName = "gfxinfoe.long";
    WritePackage(f);
    PackageFiles found;
    std::string why;
    // Adapter 0 and an empty extension set no limit, so both must be worked out from the file
    // names.
    ASSERT_TRUE(FindPackage(".", 0, "", found, why)) << why;
    EXPECT_EQ(found.adapter, 'E');
    // The extension may be taken from either spelling, so case is ignored here, whereas graphName
    // must be just as it is on disk.
    EXPECT_EQ(strcasecmp(found.ext.c_str(), "long"), 0) << found.ext;
    EXPECT_EQ(found.graphName, "egagraph.long");
    ASSERT_TRUE(found.graph && found.info && found.head && found.dict && found.hsource);
    // Files found under mixed names must also read as one whole package.
    EXPECT_TRUE(ReadPackage(found, true).faults.empty());
    EXPECT_FALSE(FindPackage("no-such-folder", 0, "", found, why));
    EXPECT_EQ(why, "there is no folder 'no-such-folder'");
    // This path exists but is a file, so the message differs from the one for a folder that is not
    // there.
    EXPECT_FALSE(FindPackage("GFXE_LON.H", 0, "", found, why));
    EXPECT_EQ(why, "'GFXE_LON.H' is not a folder");
}

}  // namespace
}  // namespace tilmak::unpack

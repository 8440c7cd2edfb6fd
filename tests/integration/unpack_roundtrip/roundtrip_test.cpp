// Packages built by tilmak from generated screens, read back by tilmak-unpack:
// verify passes (the decoded items equal the .TMP files of the run), export
// gives back the grabbed pixels exactly, and damaged packages are reported.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <sstream>

#include "support/ilbm_writer.h"
#include "support/run_tilmak.h"
#include "unpack/image.h"
#include "unpack/tool.h"

namespace tilmak::test {
namespace {

// Packs computed pictures with tilmak and compares what the unpacker returns with the formulas
// that made them. Project writes the screens and the script RT.SCR into a temporary folder,
// RunTilmak builds the package there, and the tests read it through Unpack, in process, or
// UnpackExe, as a separate program. ArtColour and Hole give the expected colour and transparency
// of a pixel, so no reference images are stored. The grab positions in Project's script and the
// coordinates in the tests describe the same places and have to change together.
std::string Lines(const std::vector<std::string>& lines) {
    std::string s;
    for (const std::string& l : lines) s += l + "\r\n";
    return s;
}

// One build to test. The adapter letter sets the depth, and with it the palette size: 'C' has 2
// planes and 4 colours, 'E' has 4 and 16, any other letter 8 and 256.
struct Proj {
    char adapter;
    bool munge;
    std::vector<std::string> flags = {};   // more options for tilmak
    int planes() const { return adapter == 'C' ? 2 : adapter == 'E' ? 4 : 8; }
    int colours() const { return 1 << planes(); }
    std::string L() const { return std::string(1, adapter); }
    // The colour Mask paints where a pixel is to be transparent. Each value lies below colours()
    // for its adapter, so it fits the planes of the screen.
    uint8_t Transparent() const { return adapter == 'C' ? 3 : adapter == 'E' ? 1 : 7; }
};

// Computed from the position alone, so a test can ask for any pixel again. At (10, 5) the sum is
// 70 + 15 + 2 + 1 = 88, which gives colour 0 of 4, 8 of 16 or 88 of 256. The divided terms break
// up the plain diagonal pattern, so a shifted grab is more likely to show.
uint8_t ArtColour(int x, int y, int n) { return uint8_t((x * 7 + y * 3 + x / 5 + y / 3) % n); }
// Transparent in the mask screen; the first 8x8 tile slot is wholly opaque.
bool Hole(int x, int y) { return (x + 2 * y) % 5 == 0 && !(x >= 16 && x < 24 && y >= 16 && y < 24); }

Picture Art(const Proj& s) {
    Picture p = MakePicture(320, 200);
    for (int y = 0; y < 200; y++)
        for (int x = 0; x < 320; x++) p.pixels[size_t(y) * 320 + x] = ArtColour(x, y, s.colours());
    return p;
}

Picture Mask(const Proj& s) {
    // Opaque pixels are 0, and the holes have the adapter's transparent colour; the art's own
    // colours play no part here.
    Picture p = MakePicture(320, 200);
    for (int y = 0; y < 200; y++)
        for (int x = 0; x < 320; x++) p.pixels[size_t(y) * 320 + x] = Hole(x, y) ? s.Transparent() : 0;
    return p;
}

// The sparse corner mark in the 8x8 block at (x, y).
void Mark(Picture& p, int x, int y, uint8_t colour) {
    // The colour fills the top row and the left column, and the other 49 pixels are cleared, since
    // the art below would otherwise show through the mark.
    for (int r = 0; r < 8; r++)
        for (int i = 0; i < 8; i++) p.pixels[size_t(y + r) * p.width + x + i] = (r == 0 || i == 0) ? colour : 0;
}

// Widths of characters 65, 66 and 67. They differ so that a width carried over from the neighbour
// shows; the marks in FontPage have to agree with them.
const int fontWidths[3] = {8, 6, 10};

Picture FontPage(const Proj& s) {
    Picture p = Art(s);
    for (int x = 0; x < 320; x++) p.pixels[size_t(24) * 320 + x] = 0;   // the mark row
    // Each mark stands in the column just after its character, in the row just below the 8 rows of
    // pixels. The characters start at 16, 24 and 32, so widths 8, 6 and 10 put the marks at 24, 30
    // and 42.
    for (int x : {24, 30, 42}) p.pixels[size_t(24) * 320 + x] = 1;
    return p;
}

// Writes the input of one build. s.flags is not used here: the caller passes those options to
// tilmak itself.
void Project(const TempDir& dir, const Proj& s) {
    IlbmOptions opt;
    opt.planes = s.planes();
    const std::string L = s.L();
    dir.Write("ART" + L + ".LBM", MakeILBM(Art(s), opt));
    // A mask screen is named like its art with an M before the adapter letter. T16 gets none,
    // because only the unmasked TILE16 is grabbed from it.
    dir.Write("ARTM" + L + ".LBM", MakeILBM(Mask(s), opt));
    dir.Write("FONT" + L + ".LBM", MakeILBM(FontPage(s), opt));
    dir.Write("FONTM" + L + ".LBM", MakeILBM(Mask(s), opt));
    Picture t16 = Art(s);
    // Slots of the 16x16 page start 24 pixels apart from 16, so slot 1 is at x = 16 + 24 = 40. The
    // export test expects exactly this slot to be wholly transparent.
    Mark(t16, 40, 16, s.adapter == 'C' ? 3 : 15);   // slot 1 of the TILE16 page
    dir.Write("T16" + L + ".LBM", MakeILBM(t16, opt));
    // Picture and sprite grabs count in blocks of 8 pixels: 1,1,4,3 is the 32x24 area at (8, 8),
    // and 10,4,2,3 the 16x24 area at (80, 32). The tile grabs of 36, 18 and 9 return as slots per
    // row in the sheet test.
    dir.Write("RT.SCR", Lines({"BEGIN RT", "START FONT", "LOAD FONT", "GRAB 3,8,65", "START FONTM", "LOAD FONT",
                               "GRAB 3,8,65", "START PIC", "LOAD ART",
                               "GRAB 1,1,4,3,TITLE", "START PICM", "LOAD ART", "GRAB 6,2,2,2,LOGO", "START SPRITES",
                               "LOAD ART", "GRAB 10,4,2,3,1,1,1,1,HERO", "START TILE8M", "LOAD ART", "GRAB 36",
                               "START TILE16", "LOAD T16", "GRAB 18", "START TILE32", "LOAD ART", "GRAB 9", "END"}));
}

// For Unpack the two streams stay apart; UnpackExe puts both into out and leaves err empty.
struct Outcome {
    int status;
    std::string out, err;
};
Outcome Unpack(const std::vector<std::string>& args) {
    std::ostringstream out, err;
    const int st = unpack::UnpackMain(args, out, err);
    return {st, out.str(), err.str()};
}

// The built executable itself, for the exit status of a damaged package.
Outcome UnpackExe(const std::string& args) {
    // The command goes through the shell, so args is split at spaces. Standard error is joined to
    // standard output because popen reads only the latter, and the damage messages are looked for
    // there.
    const std::string cmd = std::string(TILMAK_UNPACK_EXE) + " " + args + " 2>&1";
    FILE* f = popen(cmd.c_str(), "r");
    std::string out;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
    const int st = pclose(f);
    // A program ended by a signal gives -1, which matches neither the 0 nor the 1 the tests
    // expect.
    return {WIFEXITED(st) ? WEXITSTATUS(st) : -1, out, ""};
}

// An exported PNG as colour numbers (-1 transparent) through the palette used.
struct Png {
    // Pixels are stored row by row; At does not check its arguments, so the tests compare the size
    // before they walk a picture.
    int w = 0, h = 0;
    std::vector<int> px;
    int At(int x, int y) const { return px[size_t(y) * w + x]; }
};
// Turns colours back into palette numbers so that they compare directly with ArtColour. EXPECT is
// used because gtest's ASSERT macros need a function that returns void.
Png Load(const std::string& path, const unpack::Palette& pal, int colours) {
    Png p;
    std::vector<uint32_t> rgba;
    std::string why;
    EXPECT_TRUE(unpack::ReadPNG(path, p.w, p.h, rgba, why)) << path << ": " << why;
    std::map<uint32_t, int> back;
    for (int i = colours - 1; i >= 0; i--) back[pal.rgb[i]] = i;
    // With a repeated colour two numbers would look the same in the PNG, and a wrong pixel could
    // pass as the right one.
    EXPECT_EQ(back.size(), size_t(colours)) << "the palette repeats a colour";
    for (uint32_t c : rgba) {
        // The low byte is alpha and the upper 24 bits are the palette's RGB. Alpha 0 gives -1
        // whatever the colour; a colour outside the palette gives -2, which no expected pixel
        // equals.
        if ((c & 0xFF) == 0) p.px.push_back(-1);
        else {
            auto it = back.find(c >> 8);
            p.px.push_back(it == back.end() ? -2 : it->second);
        }
    }
    return p;
}

class UnpackRoundTrip : public ::testing::TestWithParam<Proj> {};

TEST_P(UnpackRoundTrip, VerifyAndExportGiveBackTheScreens) {
    const Proj s = GetParam();
    TempDir dir;
    Project(dir, s);
    std::vector<std::string> args = {"-" + s.L(), "-F", "-L"};
    if (s.munge) args.push_back("-X");
    // Extra options go in before the script's name, which stays the last argument.
    args.insert(args.end(), s.flags.begin(), s.flags.end());
    args.push_back("RT.SCR");
    RunResult r = RunTilmak(dir.path(), args);
    ASSERT_EQ(r.status, 0) << r.out << r.err;

    std::vector<std::string> base = {dir.path(), "-" + s.L(), "RT"};
    // A package built with -X has to be read with -X as well, so the option goes into the
    // arguments shared by verify and export.
    if (s.munge) base.push_back("-X");
    // Puts the command first, then the shared folder, adapter, extension and -X, then the options
    // of that command alone.
    auto with = [&](std::vector<std::string> cmd, const std::vector<std::string>& more) {
        cmd.insert(cmd.end(), base.begin(), base.end());
        cmd.insert(cmd.end(), more.begin(), more.end());
        return cmd;
    };
    Outcome v = Unpack(with({"verify"}, {"--tmp"}));
    EXPECT_EQ(v.status, 0) << v.err;
    EXPECT_NE(v.out.find("every check holds"), std::string::npos) << v.out;

    const std::string png = dir / "png";
    std::vector<std::string> more = {"--out", png};
    // The VGA export takes its palette from the art screen. The same file is read into pal below;
    // with two different palettes the colours could not be turned back into numbers.
    if (s.adapter == 'V') more.insert(more.end(), {"--palette", dir / ("ART" + s.L() + ".LBM")});
    Outcome e = Unpack(with({"export"}, more));
    ASSERT_EQ(e.status, 0) << e.err;

    unpack::Palette pal = unpack::DefaultPalette(s.adapter);
    if (s.adapter == 'V') {
        std::string why;
        ASSERT_TRUE(unpack::PaletteFromLBM(dir.Read("ART" + s.L() + ".LBM"), pal, why)) << why;
    }
    const int n = s.colours();
    // An int, so that it can be compared with the -1 of a transparent pixel.
    auto art = [&](int x, int y) { return int(ArtColour(x, y, n)); };

    // The file of a chunk kind and name, whatever its number.
    auto file = [&](const std::string& suffix) {
        for (const auto& entry : std::filesystem::directory_iterator(png)) {
            const std::string name = entry.path().filename().string();
            // The suffix holds the whole end of the name, so "_FONT.png" does not match a file
            // ending in "_FONTM.png".
            if (name.size() > suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0)
                return entry.path().string();
        }
        ADD_FAILURE() << "no file *" << suffix;
        return png + "/none";
    };
    for (bool masked : {false, true}) {
        Png font = Load(file(masked ? "_FONTM.png" : "_FONT.png"), pal, n);
        const int cw = 11, ch = 9;   // widest character 10 and its mark column; height 8 and the mark row
        for (int c = 0, x0 = 16; c < 3; c++) {
            // The sheet has 16 characters a row. Character 65 is in column 1 of row 4, so its cell
            // starts at (11, 36).
            const int cx = ((65 + c) % 16) * cw, cy = ((65 + c) / 16) * ch;
            for (int y = 0; y < 8; y++)
                for (int x = 0; x < fontWidths[c]; x++) {
                    int want = art(x0 + x, 16 + y);
                    if (s.adapter == 'E') want = want & 1 ? 15 : 0;   // an EGA font is plane 0 alone
                    // Comes after the EGA step, so a hole is -1 whatever plane 0 holds there.
                    if (masked && Hole(x0 + x, 16 + y)) want = -1;
                    ASSERT_EQ(font.At(cx + x, cy + y), want)
                        << (masked ? "FONTM" : "FONT") << " char " << 65 + c << " at " << x << "," << y;
                }
            // The next character starts at the next multiple of 8: 16 + 8 gives 24, and 24 + 6 =
            // 30 is rounded up to 32.
            x0 = (x0 + fontWidths[c] + 7) / 8 * 8;
        }
    }

    Png title = Load(file("_PIC_TITLEPIC.png"), pal, n);
    // The size is asserted first, because At would otherwise index outside a smaller picture.
    ASSERT_EQ(title.w, 32);
    ASSERT_EQ(title.h, 24);
    for (int y = 0; y < 24; y++)
        for (int x = 0; x < 32; x++) ASSERT_EQ(title.At(x, y), art(8 + x, 8 + y)) << x << "," << y;

    // The end of the exported name, the place on the page in pixels, and the size; places and
    // sizes are the LOGO and HERO grabs times 8.
    struct Masked { const char* file; int x0, y0, w, h; };
    for (const Masked& m : {Masked{"_PICM_LOGOPICM.png", 48, 16, 16, 16}, Masked{"_SPRITE_HEROSPR.png", 80, 32, 16, 24}}) {
        Png p = Load(file(m.file), pal, n);
        ASSERT_EQ(p.w, m.w) << m.file;
        ASSERT_EQ(p.h, m.h) << m.file;
        for (int y = 0; y < m.h; y++)
            for (int x = 0; x < m.w; x++)
                ASSERT_EQ(p.At(x, y), Hole(m.x0 + x, m.y0 + y) ? -1 : art(m.x0 + x, m.y0 + y))
                    << m.file << " " << x << "," << y;
    }

    // Tile sheets: the page twice as large, every tile where it was cut from
    // it. TILE8M: one set of the 19 tiles on the screen.
    struct Sheet { const char* file; int size, slots, perRow, step, real; };
    // step is the distance between slot starts, and real the number of slots compared in a row. A
    // seventh 32x32 slot, counted from 0, would start at 16 + 7 * 40 = 296 and end at 327, beyond
    // the last column 319, so only 7 of the 9 are compared.
    for (const Sheet& t : {Sheet{"/TILE8M_page1.png", 8, 19, 36, 16, 19}, Sheet{"/TILE16_page1.png", 16, 18, 18, 24, 12},
                           Sheet{"/TILE32_page1.png", 32, 9, 9, 40, 7}}) {
        Png p = Load(png + t.file, pal, n);
        ASSERT_EQ(p.w, 640);
        ASSERT_EQ(p.h, 400);
        for (int k = 0; k < t.slots; k++) {
            if (k % t.perRow >= t.real) continue;   // past the page's edge
            const int sx = (k % t.perRow) * t.step + 16, sy = (k / t.perRow) * t.step + 16;
            // The slot Project marked: all its pixels must come out transparent, the mark's own
            // included.
            const bool sparse = t.size == 16 && k == 1;
            const bool masked = t.size == 8;
            for (int y = 0; y < t.size; y++)
                for (int x = 0; x < t.size; x++) {
                    const int want = sparse ? -1 : masked && Hole(sx + x, sy + y) ? -1 : art(sx + x, sy + y);
                    // Every page pixel is a 2x2 block in the sheet; its upper left and lower right
                    // pixels are compared.
                    for (int d = 0; d < 2; d++)
                        ASSERT_EQ(p.At(2 * (sx + x) + d, 2 * (sy + y) + d), want)
                            << t.file << " tile " << k << " at " << x << "," << y;
                }
        }
    }
    const std::string manifest = dir.ReadText("png/manifest.json");
    EXPECT_NE(manifest.find("\"name\": \"HEROSPR\""), std::string::npos);
    // With -BIT the wholly opaque first masked 8x8 tile is stored without its mask.
    EXPECT_EQ(manifest.find("\"noMask\": true") != std::string::npos, !s.flags.empty()) << manifest;
    EXPECT_NE(manifest.find("\"kind\": \"TILE16\", \"title\": \"16x16 tile\", \"item\": 1, \"name\": \"\", \"sparse\": true"),
              std::string::npos)
        << manifest;
}

// gtest needs a different name for each case, made of letters, digits and underscores. The names
// come from the adapter, an X for munge and a suffix for the flags, so two cases that differ only
// in which flags they have would clash.
INSTANTIATE_TEST_SUITE_P(Adapters, UnpackRoundTrip,
                         ::testing::Values(Proj{'C', false}, Proj{'E', false}, Proj{'V', false}, Proj{'V', true},
                                           Proj{'E', false, {"-BIT", "-T8", "-4"}},
                                           Proj{'C', false, {"-BIT", "-T8"}}, Proj{'V', true, {"-BIT", "-T8"}}),
                         [](const auto& test) {
                             return test.param.L() + (test.param.munge ? "X" : "") +
                                    (test.param.flags.empty() ? "" : "_BIT_T8");
                         });

TEST(UnpackDamage, ReportedByTheExecutable) {
    const Proj s{'E', false};
    TempDir dir;
    Project(dir, s);
    ASSERT_EQ(RunTilmak(dir.path(), {"-E", "-F", "RT.SCR"}).status, 0);
    // A second package with the same file names but a single full-page picture, 40 by 25 blocks or
    // 320x200. It supplies a well-formed dictionary that does not belong to the first package's
    // graphics.
    TempDir other;
    Project(other, Proj{'E', false});
    other.Write("RT.SCR", Lines({"BEGIN RT", "START PIC", "LOAD ART", "GRAB 0,0,40,25,ALL", "END"}));
    ASSERT_EQ(RunTilmak(other.path(), {"-E", "-F", "RT.SCR"}).status, 0);

    const std::vector<uint8_t> head = dir.Read("EGAHEAD.RT"), graph = dir.Read("EGAGRAPH.RT"),
                               dict = dir.Read("EGADICT.RT");
    // The undamaged package has to pass first; otherwise the failures below would prove nothing
    // about the damage.
    EXPECT_EQ(UnpackExe("verify " + dir.path()).status, 0);

    // bytes replaces the whole of file, and names is text the output has to contain, so that the
    // right file or chunk is blamed.
    struct Damage { const char* what; std::string file; std::vector<uint8_t> bytes; const char* names; };
    std::vector<uint8_t> flipped = head;
    // Entries are 3 bytes, so byte 16 is the middle one of entry 5, and flipping bit 0x10 moves
    // the offset by 4096.
    flipped[3 * 5 + 1] ^= 0x10;   // the offset of chunk 5
    std::vector<uint8_t> cut(graph.begin(), graph.begin() + long(graph.size() / 2));
    const Damage cases[] = {
        {"flipped header byte", "EGAHEAD.RT", flipped, "EGAHEAD.RT: chunk 5"},
        {"truncated graphics file", "EGAGRAPH.RT", cut, "EGAHEAD.RT: the last entry is"},
        {"dictionary of another package", "EGADICT.RT", other.Read("EGADICT.RT"), "EGAGRAPH.RT: chunk"},
    };
    for (const Damage& d : cases) {
        // All three files are restored before each case, so that one damage never carries over
        // into the next.
        dir.Write("EGAHEAD.RT", head);
        dir.Write("EGAGRAPH.RT", graph);
        dir.Write("EGADICT.RT", dict);
        dir.Write(d.file, d.bytes);
        // Each command reports damage itself, not verify alone. The space at the end separates the
        // command from the folder added below.
        for (const std::string& cmd : {std::string("verify "), std::string("list "), "export --out " + dir / "png" + " "}) {
            const Outcome o = UnpackExe(cmd + dir.path());
            EXPECT_EQ(o.status, 1) << d.what << " / " << cmd << "\n" << o.out;
            EXPECT_NE(o.out.find(d.names), std::string::npos) << d.what << " / " << cmd << "\n" << o.out;
        }
    }
}

}  // namespace
}  // namespace tilmak::test

namespace tilmak::test {
namespace {

// Lumps as tilmak writes them pass verify: one closed before any item (it
// ends one before it starts), and one over 8x8 tiles coded as one set, which
// counts its tiles from the set's chunk number, empty slots included, and so
// may reach past the last chunk, though never past the set's tiles.
TEST(UnpackLumps, AsTilmakWritesThemPassVerify) {
    const Proj s{'E', false};
    TempDir dir;
    Project(dir, s);
    // Replaces the script Project wrote; the screens stay in use.
    dir.Write("RT.SCR", Lines({"BEGIN RT", "START TILE8", "LOAD ART", "LUMP NOTHING", "ENDLUMP", "LUMP SMALL",
                               "GRAB", "ENDLUMP", "END"}));
    ASSERT_EQ(RunTilmak(dir.path(), {"-E", "-F", "RT.SCR"}).status, 0);
    const std::string h = dir.ReadText("GFXE_RT.H");
    ASSERT_NE(h.find("NOTHING_LUMP_END"), std::string::npos) << h;
    Outcome o = UnpackExe("verify " + dir.path());
    EXPECT_EQ(o.status, 0) << o.out;

    std::string past = h;
    size_t at = past.find("SMALL_LUMP_END");
    ASSERT_NE(at, std::string::npos);
    // Skips the 14 characters of SMALL_LUMP_END itself and takes the first run of digits after it
    // as the value.
    size_t value = past.find_first_of("0123456789", at + 14);
    size_t stop = past.find_first_not_of("0123456789", value);
    // Only the header source changes, so the failure of this second verify can come from nothing
    // but the lump's end.
    past.replace(value, stop - value, "9999");
    dir.Write("GFXE_RT.H", past);
    o = UnpackExe("verify " + dir.path());
    EXPECT_EQ(o.status, 1) << o.out;
    EXPECT_NE(o.out.find("the lump SMALL runs from"), std::string::npos) << o.out;
}

}  // namespace
}  // namespace tilmak::test

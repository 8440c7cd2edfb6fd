// tilmak-template: every page it writes, loaded as it comes, grabs what a
// blank page grabs (the outlines, numbers and rulers lie where the grabber
// never reads, the mark empties its slot); the PNG holds the same page; and
// the command lines it refuses.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "core/pagerules.h"
#include "pngfile/pngread.h"
#include "support/ilbm_writer.h"
#include "support/run_tilmak.h"
#include "support/shell.h"

namespace tilmak::test {
namespace {

// Its exit status, and standard output and error together.
Ran Template(const TempDir& dir, const std::string& args) {
    return Shell("cd " + dir.path() + " && " + TILMAK_TEMPLATE_EXE + " " + args + " 2>&1");
}

struct Adapter {
    char letter;
    int planes;
    uint8_t top;   // the mark's colour and a mask's transparent one
};
const Adapter kAdapters[] = {{'C', 2, 3}, {'E', 4, 15}, {'V', 8, 255}};

const char* const kTileKinds[] = {"TILE8",  "ALT8",  "TILE8M",  "ALT8M",  "TILE16",  "ALT16",
                                  "TILE16M", "ALT16M", "TILE32", "ALT32", "TILE32M", "ALT32M"};

const pagerules::TileGrid& GridOf(const std::string& kind) {
    const std::string plain = kind.back() == 'M' ? kind.substr(0, kind.size() - 1) : kind;
    for (const pagerules::TileGrid& g : pagerules::kTileGrids)
        if (std::string(g.types).rfind(plain + ",", 0) == 0) return g;
    throw std::runtime_error("no grid for " + kind);
}

std::vector<uint8_t> Ilbm(const Picture& pic, int planes) {
    IlbmOptions o;
    o.planes = planes;
    return MakeILBM(pic, o);
}

std::string Script(const std::string& kind, const std::string& grab) {
    return "BEGIN T\r\nSTART " + kind + "\r\nLOAD page\r\n" + grab + "\r\nEND\r\n";
}

// Every file of a run but the screens.
std::map<std::string, std::vector<uint8_t>> Output(const TempDir& dir) {
    std::map<std::string, std::vector<uint8_t>> files;
    for (const std::string& n : dir.Files()) {
        const std::string ext = n.size() < 4 ? "" : n.substr(n.size() - 4);
        if (ext != ".LBM" && ext != ".PNG") files[n] = dir.Read(n);
    }
    return files;
}

// What a run printed, the screens named as ILBM files.
std::string AsIlbm(std::string s) {
    for (size_t at = s.find(".PNG"); at != std::string::npos; at = s.find(".PNG", at)) s.replace(at, 4, ".LBM");
    return s;
}

class TemplatePages : public testing::Test {
protected:
    void SetUp() override { setenv("SOURCE_DATE_EPOCH", "0", 1); }
    void TearDown() override { unsetenv("SOURCE_DATE_EPOCH"); }
};

// A tile page grabs the bytes of a blank page with the mark in its one slot,
// and a masked one those of a mask transparent everywhere; as ILBM and as PNG.
TEST_F(TemplatePages, ATilePageGrabsWhatABlankPageGrabs) {
    for (const Adapter& a : kAdapters)
        for (const std::string kind : kTileKinds)
            for (bool png : {false, true}) {
                SCOPED_TRACE(kind + " -" + a.letter + (png ? " --png" : ""));
                const bool masked = kind.back() == 'M';
                TempDir dir;
                const Ran t = Template(dir, kind + " -" + a.letter + (png ? " --png" : "") + " page");
                ASSERT_EQ(t.status, 0) << t.out;
                const std::string letter(1, a.letter), ext = png ? ".PNG" : ".LBM";
                ASSERT_TRUE(dir.Exists("PAGE" + letter + ext)) << t.out;
                EXPECT_EQ(dir.Exists("PAGEM" + letter + ext), masked) << t.out;
                dir.Write("T.SCR", Script(kind, "GRAB"));
                // -T8: an 8x8 set with its empty slots, and no set too large for one chunk.
                const RunResult r = RunTilmak(dir.path(), {"-" + letter, "-F", "-L", "-T8", "T.SCR"});
                ASSERT_EQ(r.status, 0) << r.out << r.err;

                TempDir blank;
                const pagerules::TileGrid& g = GridOf(kind);
                Picture screen = MakePicture(320, 200);
                const int k = pagerules::kMarkedSlot;
                for (int j = 0; j < 8; j++)
                    for (int i = 0; i < 8; i++)
                        if (pagerules::SparseMarkPixel(a.letter, i, j) == pagerules::MarkPixel::Mark)
                            screen.pixels[size_t((g.yadd + k / g.perRow * g.ymult + j) * 320 + g.xadd +
                                                 k % g.perRow * g.xmult + i)] = a.top;
                blank.Write("PAGE" + letter + ".LBM", Ilbm(screen, a.planes));
                if (masked) blank.Write("PAGEM" + letter + ".LBM", Ilbm(MakePicture(320, 200, a.top), a.planes));
                blank.Write("T.SCR", Script(kind, "GRAB"));
                const RunResult b = RunTilmak(blank.path(), {"-" + letter, "-F", "-L", "-T8", "T.SCR"});
                ASSERT_EQ(b.status, 0) << b.out << b.err;
                ASSERT_FALSE(blank.Read(kind.substr(0, 3) == "ALT" ? "TILE" + kind.substr(3) + ".TMP"
                                                                     : kind + ".TMP").empty());
                EXPECT_EQ(AsIlbm(r.out), b.out);
                EXPECT_EQ(AsIlbm(r.err), b.err);   // no warning of the template's own, its colour map the adapter's
                EXPECT_TRUE(Output(dir) == Output(blank)) << "the template grabs what a blank page does not";
            }
}

// A font page grabs characters of colour 0 alone, of the cells' width, as
// many as a GRAB may take; a masked one with masks transparent everywhere.
TEST_F(TemplatePages, AFontPageGrabsEmptyCharactersOfItsWidth) {
    struct Shape {
        const char* options;
        int height, width, first;
    } shapes[] = {{"", 10, 8, 0}, {"--height=7 --width=5 --first=32", 7, 5, 32}, {"--height=15 --width=20", 15, 20, 0}};
    for (const Adapter& a : kAdapters)
        for (const std::string kind : {"FONT", "FONTM"})
            for (const Shape& s : shapes) {
                SCOPED_TRACE(kind + " -" + a.letter + " " + s.options);
                TempDir dir;
                const std::string letter(1, a.letter);
                const Ran t = Template(dir, kind + " -" + letter + " " + s.options + " page");
                ASSERT_EQ(t.status, 0) << t.out;
                // 96, as many as a masked font of the largest cells keeps in one
                // grab buffer; every page has as many cells (it says how many).
                const size_t at = t.out.find(" cells on the page");
                ASSERT_NE(at, std::string::npos) << t.out;
                const int cells = std::atoi(t.out.c_str() + t.out.rfind('(', at) + 1);
                EXPECT_GE(cells, 96);
                const int amount = 96;
                dir.Write("T.SCR", Script(kind, "GRAB " + std::to_string(amount) + "," + std::to_string(s.height) +
                                                    "," + std::to_string(s.first)));
                const RunResult r = RunTilmak(dir.path(), {"-" + letter, "-F", "-L", "T.SCR"});
                ASSERT_EQ(r.status, 0) << r.out << r.err;
                const std::vector<uint8_t> font = dir.Read(kind + ".TMP");
                ASSERT_GT(font.size(), 770u);
                EXPECT_EQ(font[0], s.height);
                for (int c = 0; c < 256; c++)
                    EXPECT_EQ(font[size_t(514 + c)], c < s.first || c >= s.first + amount ? 0 : s.width) << c;
                size_t ink = 0;
                for (size_t i = 770; i < font.size(); i++) ink += font[i] != 0;
                EXPECT_EQ(ink, 0u) << "bytes of the characters that are not colour 0 (or a transparent mask)";
            }
}

// An indexed PNG as a picture with its palette; false for any other file.
bool ReadIndexedPng(const std::string& path, Picture& pic) {
    const std::vector<uint8_t> bytes = ReadFile(path);
    pngfile::PngImage image;
    std::string why;
    if (!pngfile::ReadPng(bytes.data(), bytes.size(), 1u << 20, image, why) || !image.indexed) return false;
    pic = MakePicture(int(image.width), int(image.height));
    pic.pixels = image.pixels;
    pic.palette = image.palette;
    return true;
}

// --png writes the very page, colour numbers and palette, as an indexed PNG.
TEST_F(TemplatePages, ThePngIsTheSamePage) {
    struct Case {
        const char* args;
        int planes;
        std::vector<const char*> files;   // the PNG, then the LBM it matches
    } cases[] = {
        {"TILE16M -V", 8, {"PAGEV", "PAGEMV"}},
        {"ALT8 -E", 4, {"PAGEE"}},
        {"FONTM -C", 2, {"PAGEC", "PAGEMC"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        TempDir dir;
        ASSERT_EQ(Template(dir, std::string(c.args) + " page").status, 0);
        ASSERT_EQ(Template(dir, std::string(c.args) + " --png page").status, 0);
        for (const char* f : c.files) {
            Picture pic;
            ASSERT_TRUE(ReadIndexedPng(dir / (std::string(f) + ".PNG"), pic)) << f;
            EXPECT_EQ(pic.width, 320);
            EXPECT_EQ(pic.height, 200);
            IlbmOptions o;
            o.planes = c.planes;
            o.compress = true;
            EXPECT_TRUE(MakeILBM(pic, o) == dir.Read(std::string(f) + ".LBM")) << f;
        }
    }
}

// docs/screens.md shows the EGA templates from docs/; `make docs` writes them again.
TEST_F(TemplatePages, TheDocsPicturesAreTheTemplates) {
    const std::string docs = std::string(TILMAK_SOURCE_DIR) + "/docs/";
    struct Case {
        const char* kind;
        const char* written;   // the file the tool writes
        const char* shown;     // the picture in docs/
    } cases[] = {
        {"TILE8", "PAGEE", "template-tile8"},   {"ALT8", "PAGEE", "template-alt8"},
        {"TILE16", "PAGEE", "template-tile16"}, {"ALT16", "PAGEE", "template-alt16"},
        {"TILE32", "PAGEE", "template-tile32"}, {"ALT32", "PAGEE", "template-alt32"},
        {"FONT", "PAGEE", "template-font"},     {"TILE16M", "PAGEME", "template-tile16m-mask"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.shown) + ": write it again with `make docs`");
        TempDir dir;
        ASSERT_EQ(Template(dir, std::string(c.kind) + " -E --png page").status, 0);
        Picture written, shown;
        ASSERT_TRUE(ReadIndexedPng(dir / (std::string(c.written) + ".PNG"), written));
        ASSERT_TRUE(ReadIndexedPng(docs + c.shown + ".png", shown));
        EXPECT_TRUE(written.pixels == shown.pixels && written.palette == shown.palette);
    }
}

TEST_F(TemplatePages, CommandLinesItRefuses) {
    struct Case {
        const char* args;
        int status;
        const char* message;
    } cases[] = {
        {"", 2, "tilmak-template: no section kind given"},
        {"PIC -E page", 2, "PIC items are rectangles anywhere on the page"},
        {"sprites -E page", 2, "SPRITES items are rectangles anywhere on the page"},
        {"TILE9 -E page", 2, "no section kind 'TILE9' has a page template"},
        {"TILE8 page", 2, "no adapter given: -C, -E or -V"},
        {"TILE8 -E", 2, "no NAME given for the page"},
        {"TILE8 -E one two", 2, "too many names on the command line ('two')"},
        {"TILE8 -E --big page", 2, "unknown option '--big'"},
        {"FONT -E --height=16 page", 2, "a font 16 pixels high has its width marks where its next row begins: take 17"},
        {"FONT -E --width=128 page", 2, "'--width=128' is out of range"},
        {"FONT -E --height=x page", 2, "'--height=x' is out of range"},
        {"TILE16 -E --width=16 page", 2, "'--width=16' shapes a font page; TILE16 has a fixed grid"},
        {"TILE8 -E nowhere/page", 1, "tilmak-template: nowhere/PAGEE.LBM could not be written"},
        {"TILE8M -E --png nowhere/page", 1, "tilmak-template: nowhere/PAGEE.PNG cannot be created"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        TempDir dir;
        const Ran r = Template(dir, c.args);
        EXPECT_EQ(r.status, c.status);
        EXPECT_NE(r.out.find(c.message), std::string::npos) << r.out;
        EXPECT_TRUE(dir.Files().empty());
    }
}

}  // namespace
}  // namespace tilmak::test

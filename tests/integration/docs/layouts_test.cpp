// The layout pictures of docs/screens.md: the committed PNGs are what layoutdoc
// draws today, and what the pictures claim (slot positions and numbers, the
// empty-slot mark, font widths and rows, cells, sprite trimming and hit
// rectangle) is what tilmak does with a page drawn that way.
#include <gtest/gtest.h>
#include <png.h>

#include <cstdio>
#include <filesystem>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "layouts.h"
#include "support/ilbm_writer.h"
#include "support/run_tilmak.h"

namespace tilmak::test {
namespace {

using layoutdoc::Slot;
using pagerules::MarkPixel;
using pagerules::TileGrid;

const std::string kDocs = std::string(TILMAK_SOURCE_DIR) + "/docs";

bool ReadPng(const std::string& path, int& w, int& h, std::vector<uint8_t>& rgb) {
    png_image img{};
    img.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&img, path.c_str())) return false;
    img.format = PNG_FORMAT_RGB;
    rgb.assign(PNG_IMAGE_SIZE(img), 0);
    if (!png_image_finish_read(&img, nullptr, rgb.data(), 0, nullptr)) return false;
    w = int(img.width);
    h = int(img.height);
    return true;
}

TEST(LayoutPictures, CommittedPicturesAreTheDrawnOnes) {
    std::set<std::string> drawn;
    for (const layoutdoc::Drawing& d : layoutdoc::DrawAll()) {
        SCOPED_TRACE(d.name + ": draw it again with `make docs`");
        drawn.insert(d.name);
        int w = 0, h = 0;
        std::vector<uint8_t> rgb;
        ASSERT_TRUE(ReadPng(kDocs + "/" + d.name, w, h, rgb)) << "docs/" << d.name << " cannot be read";
        ASSERT_EQ(w, d.canvas.width());
        ASSERT_EQ(h, d.canvas.height());
        EXPECT_TRUE(rgb == d.canvas.rgb()) << "docs/" << d.name << " differs from what layoutdoc draws";
    }
    for (const auto& e : std::filesystem::directory_iterator(kDocs)) {
        const std::string name = e.path().filename().string();
        if (name.rfind("layout-", 0) == 0) {
            EXPECT_TRUE(drawn.count(name)) << "docs/" << name << " is drawn no more";
        }
    }
}

// Colours for art that can never read as a mark: CGA below 3, EGA and VGA below 15.
uint8_t ArtColour(std::mt19937& rng, char adapter) {
    return uint8_t(adapter == 'C' ? rng() % 3 : 1 + rng() % 14);
}

int Planes(char adapter) { return adapter == 'C' ? 2 : adapter == 'E' ? 4 : 8; }

// A page of random art, 320x200.
Picture ArtPage(char adapter, unsigned seed) {
    std::mt19937 rng(seed);
    Picture p = MakePicture(320, 200);
    for (uint8_t& px : p.pixels) px = ArtColour(rng, adapter);
    return p;
}

// The rectangle as tilmak stores an unmasked item: CGA 2 bits a pixel, EGA
// four planes of 1 bit a pixel, VGA a byte a pixel; x and w in pixels.
std::vector<uint8_t> Item(const Picture& p, char adapter, int x, int y, int w, int h) {
    auto px = [&](int i, int j) { return p.pixels[size_t(j) * size_t(p.width) + size_t(i)]; };
    std::vector<uint8_t> out;
    if (adapter == 'E') {
        for (int plane = 0; plane < 4; plane++)
            for (int j = y; j < y + h; j++)
                for (int b = x; b < x + w; b += 8) {
                    uint8_t v = 0;
                    for (int i = 0; i < 8; i++) v = uint8_t(v | (((px(b + i, j) >> plane) & 1) << (7 - i)));
                    out.push_back(v);
                }
    } else if (adapter == 'C') {
        for (int j = y; j < y + h; j++)
            for (int b = x; b < x + w; b += 4) {
                uint8_t v = 0;
                for (int i = 0; i < 4; i++) v = uint8_t(v | ((px(b + i, j) & 3) << (6 - 2 * i)));
                out.push_back(v);
            }
    } else {
        for (int j = y; j < y + h; j++)
            for (int i = x; i < x + w; i++) out.push_back(px(i, j));
    }
    return out;
}

void SaveScreen(const TempDir& dir, const std::string& name, char adapter, Picture pic) {
    IlbmOptions opt;
    opt.planes = Planes(adapter);
    opt.compress = true;
    pic.palette.assign(size_t(3) << opt.planes, 0);
    dir.Write(name + adapter + ".LBM", MakeILBM(pic, opt));
}

RunResult RunScript(const TempDir& dir, char adapter, const std::string& script) {
    dir.Write("DOC.SCR", script);
    return RunTilmak(dir.path(), {std::string("-") + adapter, "-L", "-OFF", "DOC.SCR"});
}

const char* TmpFile(const TileGrid& g) {
    return g.size == 8 ? "TILE8.TMP" : g.size == 16 ? "TILE16.TMP" : "TILE32.TMP";
}

// The unmasked type of the grid: the first of its section words.
std::string TypeWord(const TileGrid& g) {
    std::string t = g.types;
    return t.substr(0, t.find(','));
}

// Every slot the pictures draw is where tilmak cuts it, numbered as drawn;
// the columns past the page and the marked slot store nothing; the mark's
// free pixels are not looked at, its zero pixels are.
TEST(LayoutPictures, TileSlotsAreWhereTheGrabberCutsThem) {
    for (char adapter : {'C', 'E', 'V'})
        for (const TileGrid& g : pagerules::kTileGrids) {
            SCOPED_TRACE(std::string(g.file) + " on " + adapter);
            Picture page = ArtPage(adapter, unsigned(g.size * 7 + adapter));
            const std::vector<Slot> slots = layoutdoc::Slots(g);
            const Slot& marked = slots[layoutdoc::kMarkedSlot];
            const uint8_t markColour = adapter == 'C' ? 3 : adapter == 'E' ? 15 : 31;
            for (int j = 0; j < 8; j++)
                for (int i = 0; i < 8; i++) {
                    uint8_t& px = page.pixels[size_t(marked.y + j) * 320 + size_t(marked.x + i)];
                    MarkPixel m = pagerules::SparseMarkPixel(adapter, i, j);
                    if (m == MarkPixel::Mark) px = markColour;
                    if (m == MarkPixel::Zero) px = 0;
                    // Free pixels keep their art, which the mark test must pass over.
                }
            TempDir dir;
            SaveScreen(dir, "PAGE", adapter, page);
            RunResult r = RunScript(dir, adapter, "BEGIN DOC\r\nSTART " + TypeWord(g) + "\r\nLOAD PAGE\r\nGRAB\r\nEND\r\n");
            ASSERT_EQ(r.status, 0) << r.out;

            std::vector<uint8_t> expected;
            int stored = 0;
            for (const Slot& s : slots) {
                if (!s.onPage || s.number == layoutdoc::kMarkedSlot) continue;
                std::vector<uint8_t> tile = Item(page, adapter, s.x, s.y, g.size, g.size);
                expected.insert(expected.end(), tile.begin(), tile.end());
                stored++;
            }
            const std::vector<uint8_t> tmp = dir.Read(TmpFile(g));
            EXPECT_EQ(tmp.size(), expected.size()) << stored << " tiles";
            EXPECT_TRUE(tmp == expected) << "the tiles are not the slots the picture shows";
        }
}

TEST(LayoutPictures, GrabCountsOfTheCaptions) {
    for (const TileGrid& g : pagerules::kTileGrids) {
        SCOPED_TRACE(g.file);
        TempDir dir;
        SaveScreen(dir, "PAGE", 'E', ArtPage('E', 1));
        const std::string head = "BEGIN DOC\r\nSTART " + TypeWord(g) + "\r\nLOAD PAGE\r\nGRAB ";
        RunResult most = RunScript(dir, 'E', head + std::to_string(g.maxCount) + "\r\nEND\r\n");
        EXPECT_EQ(most.status, 0) << most.out;
        // Rounded up to whole rows.
        const int rows = (g.maxCount + g.perRow - 1) / g.perRow;
        const int onPage = g.alt ? g.perRow : g.columns;
        EXPECT_EQ(dir.Read(TmpFile(g)).size(), size_t(rows * onPage) * size_t(g.size * g.size / 2));
        RunResult over = RunScript(dir, 'E', head + std::to_string(g.maxCount + 1) + "\r\nEND\r\n");
        EXPECT_EQ(over.status, 1);
        EXPECT_NE(over.out.find("You can't grab more than " + std::to_string(g.maxCount) + " "), std::string::npos)
            << over.out;
    }
}

// The font picture's page: widths from its marks, characters where it shows them.
TEST(LayoutPictures, FontExampleIsWhatTheGrabberFinds) {
    const layoutdoc::FontLayout font = layoutdoc::FontExample();
    Picture page = MakePicture(320, 200);
    auto set = [&](int x, int y, uint8_t c) { page.pixels[size_t(y) * 320 + size_t(x)] = c; };
    for (const auto& c : font.chars) {
        for (const auto& [i, j] : c.ink) set(c.x + i, c.y + j, 15);
        set(c.x + c.width, c.y + font.height, 13);   // an odd colour: EGA reads plane 0
    }
    TempDir dir;
    SaveScreen(dir, "FONTS", 'E', page);
    RunResult r = RunScript(dir, 'E',
                      "BEGIN DOC\r\nSTART FONT\r\nLOAD FONTS\r\nGRAB " + std::to_string(font.chars.size()) + "," +
                          std::to_string(font.height) + "," + std::to_string(font.first) + "\r\nEND\r\n");
    ASSERT_EQ(r.status, 0) << r.out;
    const std::vector<uint8_t> chunk = dir.Read("FONT.TMP");
    ASSERT_GE(chunk.size(), 770u);
    EXPECT_EQ(chunk[0] | chunk[1] << 8, font.height);
    size_t at = 770;
    for (const auto& c : font.chars) {
        SCOPED_TRACE(std::string(1, c.code));
        const int code = uint8_t(c.code);
        EXPECT_EQ(chunk[size_t(514 + code)], c.width);
        EXPECT_EQ(size_t(chunk[size_t(2 + 2 * code)] | chunk[size_t(3 + 2 * code)] << 8), at);
        // An EGA font is plane 0 alone, (width + 7) / 8 bytes a row.
        const std::vector<uint8_t> planes = Item(page, 'E', c.x, c.y, (c.width + 7) / 8 * 8, font.height);
        const std::vector<uint8_t> plane0(planes.begin(), planes.begin() + long(planes.size() / 4));
        ASSERT_LE(at + plane0.size(), chunk.size());
        EXPECT_TRUE(std::equal(plane0.begin(), plane0.end(), chunk.begin() + long(at)));
        at += plane0.size();
    }
    EXPECT_EQ(at, chunk.size());
}

// The picture's rectangle in cells, and the sprite's trimmed rows, origin and
// hit rectangle as the sprite picture gives them.
TEST(LayoutPictures, PictureAndSpriteExamples) {
    const layoutdoc::PicExample logo = layoutdoc::LogoPicture();
    const layoutdoc::SpriteExample hero = layoutdoc::HeroSprite();
    const layoutdoc::SpriteNumbers n = layoutdoc::Numbers(hero);
    const Picture art = ArtPage('E', 9);
    Picture screen = MakePicture(320, 200), mask = MakePicture(320, 200, 15);
    const int x0 = hero.cells.x * 8, y0 = hero.cells.y * 8;
    for (int j = 0; j < hero.cells.h * 8; j++)
        for (int i = 0; i < hero.cells.w * 8; i++)
            if (hero.Colour(i, j) >= 0) {
                screen.pixels[size_t(y0 + j) * 320 + size_t(x0 + i)] = uint8_t(hero.Colour(i, j));
                mask.pixels[size_t(y0 + j) * 320 + size_t(x0 + i)] = 0;
            }
    TempDir dir;
    SaveScreen(dir, "LOGO", 'E', art);
    SaveScreen(dir, "HERO", 'E', screen);
    SaveScreen(dir, "HEROM", 'E', mask);
    const layoutdoc::CellRect& c = logo.cells;
    RunResult r = RunScript(dir, 'E',
                      "BEGIN DOC\r\nSTART PIC\r\nLOAD LOGO\r\nGRAB " + std::to_string(c.x) + "," + std::to_string(c.y) +
                          "," + std::to_string(c.w) + "," + std::to_string(c.h) + "," + logo.name +
                          "\r\nSTART SPRITES\r\nLOAD HERO\r\nGRAB " + std::to_string(hero.cells.x) + "," +
                          std::to_string(hero.cells.y) + "," + std::to_string(hero.cells.w) + "," +
                          std::to_string(hero.cells.h) + "," + std::to_string(hero.left) + "," +
                          std::to_string(hero.top) + "," + std::to_string(hero.right) + "," +
                          std::to_string(hero.bottom) + "," + hero.name + "\r\nEND\r\n");
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_TRUE(dir.Read("PIC.TMP") == Item(art, 'E', c.x * 8, c.y * 8, c.w * 8, c.h * 8));
    // A mask block and four planes of the stored rows.
    EXPECT_EQ(dir.Read("SPRITE.TMP").size(), size_t(5 * hero.cells.w * n.storedRows));

    const std::string out = dir.path() + "/png";
    const std::string cmd = std::string(TILMAK_UNPACK_EXE) + " export " + dir.path() + " --out " + out + " 2>&1";
    ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
    const std::string manifest = dir.ReadText("png/manifest.json");
    const std::string fields = "\"height\": " + std::to_string(n.storedRows) + ", \"orgx\": 0, \"orgy\": " +
                               std::to_string(n.orgy) + ", \"xl\": " + std::to_string(n.xl) + ", \"yl\": " +
                               std::to_string(n.yl) + ", \"xh\": " + std::to_string(n.xh) + ", \"yh\": " +
                               std::to_string(n.yh);
    EXPECT_NE(manifest.find(fields), std::string::npos) << fields << "\n" << manifest;
}

}  // namespace
}  // namespace tilmak::test

// Screens whose colour map holds the game's colours in another order, as
// ImageMagick and netpbm save them (their maps list the colours as they
// first appear): the pixels are taken by colour, with a note, and give the
// package of the same art saved in the adapter's order. A colour the game
// lacks stops the LOAD; a map of other colours keeps its numbers.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "pngfile/pngread.h"
#include "support/ilbm_writer.h"
#include "support/png_writer.h"
#include "support/run_tilmak.h"

namespace tilmak::test {
namespace {

const std::string kScript = "BEGIN T\r\nSTART PIC\r\nLOAD TITLE\r\nGRAB 0,0,40,25,TITLE\r\nEND\r\n";

int Planes(char adapter) { return adapter == 'C' ? 2 : adapter == 'E' ? 4 : 8; }

// The colours the numbers stand for: the adapter's, on VGA the palette file's.
std::vector<uint8_t> GameColours(char adapter) {
    return adapter == 'V' ? DistinctPalette() : AdapterColours(Planes(adapter));
}

// Bands of colour numbers whose first appearance is not their order, so a
// map in the order of appearance is no map in the adapter's order.
Picture Art(char adapter) {
    static const std::vector<uint8_t> cga = {0, 3, 1, 2}, ega = {0, 12, 1, 14, 10, 5, 9, 13},
                                      vga = {0, 200, 17, 255, 31, 100, 15, 64};
    const std::vector<uint8_t>& used = adapter == 'C' ? cga : adapter == 'E' ? ega : vga;
    Picture p = MakePicture(320, 200);
    for (int y = 0; y < 200; y++)
        for (int x = 0; x < 320; x++) p.pixels[size_t(y) * 320 + x] = used[size_t((x / 24 + y / 40) % used.size())];
    p.palette = GameColours(adapter);
    return p;
}

void WritePPM(const TempDir& dir, const std::string& name, const Picture& pic, uint32_t stray = 0x1000000) {
    std::string ppm = "P6\n" + std::to_string(pic.width) + " " + std::to_string(pic.height) + "\n255\n";
    for (size_t i = 0; i < pic.pixels.size(); i++) {
        const uint8_t* c = &pic.palette[3 * size_t(pic.pixels[i])];
        ppm.append(reinterpret_cast<const char*>(c), 3);
    }
    // A block of a colour the game has not, where the art is.
    if (stray <= 0xFFFFFF)
        for (int y = 50; y < 60; y++)
            for (int x = 100; x < 110; x++)
                for (int k = 0; k < 3; k++) ppm[ppm.size() - pic.pixels.size() * 3 + (size_t(y) * 320 + x) * 3 + k] =
                    char(stray >> (16 - 8 * k));
    dir.Write(name, ppm);
}

struct Grabbed {
    RunResult r;
    std::vector<uint8_t> graph;
};

Grabbed Grab(const TempDir& dir, char adapter, bool palette) {
    dir.Write("T.SCR", kScript);
    if (adapter == 'V') dir.Write("PAL.BIN", DistinctPalette());
    std::vector<std::string> args = {std::string("-") + adapter, "-F", "T.SCR"};
    if (palette) args.insert(args.begin(), "--palette=PAL.BIN");
    Grabbed run{RunTilmak(dir.path(), args), {}};
    run.graph = dir.Read(std::string(1, adapter) + "GAGRAPH.T");
    return run;
}

// The art as the adapter's own IFF screen, its map in the adapter's order.
std::vector<uint8_t> Reference(char adapter) {
    TempDir dir;
    IlbmOptions o;
    o.planes = Planes(adapter);
    dir.Write(std::string("TITLE") + adapter + ".LBM", MakeILBM(Art(adapter), o));
    Grabbed run = Grab(dir, adapter, adapter == 'V');
    EXPECT_EQ(run.r.status, 0) << run.r.out;
    EXPECT_EQ(run.r.err, "");
    return run.graph;
}

bool Tool(const TempDir& dir, const std::string& command) {
    return std::system(("cd '" + dir.path() + "' && " + command).c_str()) == 0;
}

TEST(ColourOrder, ScreensOfTheGameColoursInAnotherOrder) {
    // STOPSBYINDEX: a fifth colour of a CGA PNG is an index past the CGA's,
    // which stops before the colours are looked at.
    enum Outcome { ASSTORED, BYCOLOUR, STOPS, STOPSBYINDEX };
    struct Case {
        const char* what;
        const char* file;      // written by the command from ART.PPM
        std::string command;
        uint32_t stray;        // a colour the game lacks, painted into the art; above 0xFFFFFF none
        Outcome outcome;
    };
    const uint32_t none = 0x1000000;
    for (char adapter : {'C', 'E', 'V'}) {
        const std::string planes = std::to_string(Planes(adapter));
        const std::string name = std::string("TITLE") + adapter;
        const Case cases[] = {
            {"netpbm, mapped onto the adapter's order", ".LBM",
             "ppmtoilbm -quiet -maxplanes 8 -fixplanes " + planes + " -map MAP.PPM ART.PPM > " + name + ".LBM", none,
             ASSTORED},
            {"netpbm, its own order", ".LBM", "ppmtoilbm -quiet -fixplanes " + planes + " ART.PPM > " + name + ".LBM",
             none, BYCOLOUR},
            {"ImageMagick's PNG", ".PNG", "convert ART.PPM " + name + ".PNG", none, BYCOLOUR},
            {"ImageMagick's PNG8", ".PNG", "convert ART.PPM PNG8:" + name + ".PNG", none, BYCOLOUR},
            {"ImageMagick's -type Palette", ".PNG", "convert ART.PPM -type Palette " + name + ".PNG", none, BYCOLOUR},
            {"ImageMagick's PNG with a stray colour", ".PNG", "convert ART.PPM " + name + ".PNG", 0x808080,
             adapter == 'C' ? STOPSBYINDEX : STOPS},
            // CGA's four colours leave no room for a fifth in 2 planes.
            {"netpbm's own order with a stray colour", ".LBM",
             adapter == 'C' ? "" : "ppmtoilbm -quiet -fixplanes " + planes + " ART.PPM > " + name + ".LBM", 0x808080,
             STOPS},
        };
        const std::vector<uint8_t> want = Reference(adapter);
        ASSERT_FALSE(want.empty());
        for (const Case& c : cases) {
            if (c.command.empty()) continue;
            SCOPED_TRACE(std::string(1, adapter) + ": " + c.what);
            TempDir dir;
            WritePPM(dir, "ART.PPM", Art(adapter), c.stray);
            Picture map = MakePicture(int(GameColours(adapter).size() / 3), 1);
            for (size_t i = 0; i < map.pixels.size(); i++) map.pixels[i] = uint8_t(i);
            map.palette = GameColours(adapter);
            WritePPM(dir, "MAP.PPM", map);
            ASSERT_TRUE(Tool(dir, c.command)) << "ImageMagick and netpbm are needed: " << c.command;
            const Grabbed run = Grab(dir, adapter, adapter == 'V');
            const std::string file = "'" + name + c.file + "'";
            const std::string note = "T.SCR:3: note: " + file + " holds " +
                                     (adapter == 'V' ? std::string("the palette 'PAL.BIN'")
                                                     : std::string("the ") + (adapter == 'C' ? "CGA" : "EGA") +
                                                           " colours") +
                                     " under other numbers (its colour ";
            switch (c.outcome) {
            case ASSTORED:
                EXPECT_EQ(run.r.status, 0) << run.r.out;
                EXPECT_EQ(run.r.err, "");
                EXPECT_TRUE(run.graph == want);
                break;
            case BYCOLOUR:
                EXPECT_EQ(run.r.status, 0) << run.r.out;
                EXPECT_EQ(run.r.err.rfind(note, 0), 0u) << run.r.err;
                EXPECT_NE(run.r.err.find(": its pixels are taken by colour, not by number\n"), std::string::npos)
                    << run.r.err;
                EXPECT_TRUE(run.graph == want) << "the pixels are not the colours drawn";
                break;
            case STOPS: {
                EXPECT_EQ(run.r.status, 1);
                const std::string nearest =
                    adapter == 'V' ? "(the nearest is colour " : "(the nearest is colour 7, #AAAAAA)";
                EXPECT_NE(run.r.out.find(std::string(c.file) == ".PNG" ? "The PNG screen " : "The ILBM screen "),
                          std::string::npos)
                    << run.r.out;
                EXPECT_NE(run.r.out.find(" has the colour #808080 (its colour "), std::string::npos) << run.r.out;
                EXPECT_NE(run.r.out.find(nearest), std::string::npos) << run.r.out;
                EXPECT_EQ(run.r.err.rfind("T.SCR:3: error: ", 0), 0u) << run.r.err;
                EXPECT_NE(run.r.err.find(") at 100,50, which "), std::string::npos) << run.r.err;
                EXPECT_NE(run.r.err.find("\nLOAD TITLE\n" + note), std::string::npos) << run.r.err;
                EXPECT_TRUE(run.graph.empty());
                break;
            }
            case STOPSBYINDEX:
                EXPECT_EQ(run.r.status, 1);
                EXPECT_NE(run.r.out.find("The PNG screen " + file + " has colour 4 at 100,50. A CGA screen only takes "
                                         "colours 0 to 3!"),
                          std::string::npos)
                    << run.r.out;
                break;
            }
        }
    }
}

// VGA without --palette: the screen's own palette is the game's, so its
// numbers are taken as they are stored, whatever their order.
TEST(ColourOrder, AVgaScreenWithoutPaletteKeepsItsNumbers) {
    TempDir dir;
    WritePPM(dir, "ART.PPM", Art('V'));
    ASSERT_TRUE(Tool(dir, "convert ART.PPM TITLEV.PNG")) << "ImageMagick is needed";
    const std::vector<uint8_t> png = dir.Read("TITLEV.PNG");
    pngfile::PngImage img;
    std::string why;
    ASSERT_TRUE(pngfile::ReadPng(png.data(), png.size(), 1u << 24, img, why)) << why;
    ASSERT_TRUE(img.indexed);
    Picture stored = MakePicture(int(img.width), int(img.height));
    stored.pixels = img.pixels;
    stored.palette = img.palette;
    TempDir same;
    IlbmOptions o;
    o.planes = 8;
    same.Write("TITLEV.LBM", MakeILBM(stored, o));

    const Grabbed run = Grab(dir, 'V', false);
    EXPECT_EQ(run.r.status, 0) << run.r.out;
    EXPECT_EQ(run.r.err, "");
    EXPECT_FALSE(run.graph.empty());
    EXPECT_TRUE(run.graph == Grab(same, 'V', false).graph);
    EXPECT_FALSE(run.graph == Reference('V'));
}

}  // namespace
}  // namespace tilmak::test

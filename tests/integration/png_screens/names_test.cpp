// Which file LOAD reads (NAME.LBM, else .IFF, else .PNG), what it says when
// there is none, and the stops of PNG screens as a run shows them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/ilbm_writer.h"
#include "support/png_writer.h"
#include "support/run_tilmak.h"

namespace tilmak::test {
namespace {

// Checks which screen file a LOAD picks, and what the program prints when it finds none or can't
// use the one it finds. Graph runs one script on a given set of files in a fresh directory and
// returns the graphics file, so the tests can tell which screen was read by comparing packages.
// Reference packages come from plain .LBM screens made by Art and Lbm with different seeds. Where
// a run should stop or warn, the tests look at the status and the printed text instead.
Picture Art(int seed) {
    Picture p = MakePicture(320, 200);
    for (size_t i = 0; i < p.pixels.size(); i++) p.pixels[i] = uint8_t((i / 7 + i / 320 + size_t(seed)) % 16);
    p.palette = AdapterColours(4);
    return p;
}

std::vector<uint8_t> Lbm(const Picture& p) {
    IlbmOptions o;
    o.planes = 4;
    return MakeILBM(p, o);
}

const std::string kPicScript = "BEGIN T\r\nSTART PIC\r\nLOAD TITLE\r\nGRAB 0,0,40,25,TITLE\r\nEND\r\n";
// The same grab as a masked picture, so LOAD also needs a mask screen or a PNG with alpha.
const std::string kPicmScript = "BEGIN T\r\nSTART PICM\r\nLOAD TITLE\r\nGRAB 0,0,40,25,TITLE\r\nEND\r\n";

// The directory goes away when the function returns, so everything a test needs must come back
// through the return value or result. The bytes are always read from EGAGRAPH.T; tests that run
// with -V or expect a stop ignore them and use result.
std::vector<uint8_t> Graph(const std::vector<std::pair<std::string, std::vector<uint8_t>>>& files,
                           const std::string& script, RunResult* result = nullptr,
                           std::vector<std::string> args = {"-E", "-F", "T.SCR"}) {
    TempDir dir;
    dir.Write("T.SCR", script);
    for (const auto& [name, bytes] : files) dir.Write(name, bytes);
    RunResult r = RunTilmak(dir.path(), args);
    if (result) *result = r;
    return dir.Read("EGAGRAPH.T");
}

TEST(PngNames, TheLbmFirstThenIffThenPng) {
    const Picture a = Art(1), b = Art(2), c = Art(3);
    const std::vector<uint8_t> fromA = Graph({{"TITLEE.LBM", Lbm(a)}}, kPicScript);
    const std::vector<uint8_t> fromB = Graph({{"TITLEE.LBM", Lbm(b)}}, kPicScript);
    const std::vector<uint8_t> fromC = Graph({{"TITLEE.LBM", Lbm(c)}}, kPicScript);
    ASSERT_FALSE(fromA.empty());
    // If two seeds gave the same package, a match below wouldn't show which file had been read.
    ASSERT_NE(fromA, fromB);
    struct Case {
        const char* what;
        std::vector<std::pair<std::string, std::vector<uint8_t>>> files;
        // A reference to one of the vectors above, which outlive the table.
        const std::vector<uint8_t>& want;
    } cases[] = {
        {"all three", {{"TITLEE.LBM", Lbm(a)}, {"TITLEE.IFF", Lbm(b)}, {"TITLEE.PNG", IndexedPNG(c, 4)}}, fromA},
        {"IFF and PNG", {{"TITLEE.IFF", Lbm(b)}, {"TITLEE.PNG", IndexedPNG(c, 4)}}, fromB},
        {"PNG alone, in lower case", {{"titlee.png", IndexedPNG(c, 4)}}, fromC},
        {"an IFF file named .PNG", {{"TITLEE.PNG", Lbm(b)}}, fromB},
    };
    // The last case shows that the content decides the format: IFF data under the name .PNG still
    // loads as an IFF screen.
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        RunResult r;
        EXPECT_EQ(Graph(k.files, kPicScript, &r), k.want) << r.out << r.err;
    }
}

TEST(PngNames, StopsOfTheNewPathsSayWhereAndWhat) {
    Picture stray = Art(1);
    std::vector<uint8_t> pal = AdapterColours(4);
    // Adds a seventeenth colour, number 16, after the sixteen of the adapter.
    pal.insert(pal.end(), {0x12, 0x34, 0x56});
    // Index 7 * 320 + 100 is the pixel at 100,7, the place the expected message names. It is the
    // only pixel with the added colour.
    stray.pixels[size_t(7) * 320 + 100] = 16;
    struct Case {
        const char* what;
        std::vector<std::pair<std::string, std::vector<uint8_t>>> files;
        std::string script;
        std::string err;
        std::string lastOut;
    } cases[] = {
        {"no screen of any name", {}, kPicScript,
         "T.SCR:3: error: The ILBM file 'TITLEE.LBM' doesn't exist!\nLOAD TITLE\n"
         "T.SCR:3: note: looked for 'TITLEE.LBM', 'TITLEE.IFF' and 'TITLEE.PNG'; none of them exists\n",
         "The ILBM file 'TITLEE.LBM' doesn't exist!"},
        {"no mask screen and no alpha", {{"TITLEE.PNG", IndexedPNG(Art(1), 4)}}, kPicmScript,
         "T.SCR:3: error: The ILBM file 'TITLEME.LBM' doesn't exist!\nLOAD TITLE\n"
         "T.SCR:3: note: looked for 'TITLEME.LBM', 'TITLEME.IFF' and 'TITLEME.PNG'; none of them exists; a PNG "
         "screen with alpha would serve as its own mask\n",
         "The ILBM file 'TITLEME.LBM' doesn't exist!"},
        {"a colour the EGA lacks", {{"TITLEE.PNG", ColourPNG(stray, pal)}}, kPicScript,
         "T.SCR:3: error: The PNG screen 'TITLEE.PNG' has the colour #123456 at 100,7, which the EGA colours don't "
         "hold (the nearest is colour 8, #555555). Draw with those colours only!\nLOAD TITLE\n",
         "Draw with those colours only!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RunResult r;
        Graph(c.files, c.script, &r);
        EXPECT_EQ(r.status, 1);
        // The error text must match in full, source line and note included, while the normal
        // output only has to contain the closing message.
        EXPECT_EQ(r.err, c.err);
        ASSERT_GE(r.out.size(), c.lastOut.size());
        EXPECT_NE(r.out.find(c.lastOut + "\n"), std::string::npos) << r.out;
    }
}

// A mask screen beside a PNG with alpha is read, and the alpha ignored.
TEST(PngNames, AMaskScreenWinsOverAlpha) {
    const Picture art = Art(4);
    // Colour 15 in a mask means transparent and 0 means solid, so only the rectangle from 30,20 to
    // 199,119 shows.
    Picture mask = MakePicture(320, 200, 15);
    for (int y = 20; y < 120; y++)
        for (int x = 30; x < 200; x++) mask.pixels[size_t(y) * 320 + x] = 0;
    std::vector<uint8_t> clear(art.pixels.size(), 0);   // all transparent
    const std::vector<uint8_t> want = Graph({{"TITLEE.LBM", Lbm(art)}, {"TITLEME.LBM", Lbm(mask)}}, kPicmScript);
    const std::vector<uint8_t> alphaOnly = Graph({{"TITLEE.PNG", ColourPNG(art, AdapterColours(4), &clear)}}, kPicmScript);
    ASSERT_FALSE(want.empty());
    ASSERT_FALSE(alphaOnly.empty());
    // The last check proves something only if the mask and the alpha lead to different packages.
    EXPECT_NE(want, alphaOnly);
    EXPECT_EQ(Graph({{"TITLEE.PNG", ColourPNG(art, AdapterColours(4), &clear)}, {"TITLEME.LBM", Lbm(mask)}},
                    kPicmScript),
              want);
}

// The palette of an indexed PNG is checked against the adapter's colours as a CMAP is.
TEST(PngNames, AnIndexedPaletteThatIsNotTheAdaptersWarns) {
    Picture grey = Art(1);
    // With no palette of its own the picture is saved with greys, so colour 1 becomes #111111 and
    // no longer fits the EGA's #0000AA.
    grey.palette.clear();   // a grey ramp
    RunResult r;
    Graph({{"TITLEE.PNG", IndexedPNG(grey, 4)}}, kPicScript, &r);
    EXPECT_EQ(r.status, 0);
    // rfind with position 0 can match only at the start, so the result 0 means the text begins
    // with this warning. What follows it is left open.
    EXPECT_EQ(r.err.rfind("T.SCR:3: warning: 'TITLEE.PNG' has colour 1 as #111111 where the EGA shows colour 1 as "
                          "#0000AA",
                          0),
              0u)
        << r.err;
    // The same kind of screen with the adapter's palette must print nothing at all to the error
    // output.
    Graph({{"TITLEE.PNG", IndexedPNG(Art(1), 4)}}, kPicScript, &r);
    EXPECT_EQ(r.err, "");
}

TEST(PngNames, PaletteOption) {
    RunResult r;
    Graph({}, kPicScript, &r, {"-V", "-F", "--palette=", "T.SCR"});
    EXPECT_EQ(r.status, 1);
    // The status alone would prove little, since this run has no screen and would stop at LOAD
    // anyway.
    EXPECT_NE(r.out.find("The option --palette= needs the name of a palette file!"), std::string::npos) << r.out;

    // Read when a colour PNG needs it, and named when it cannot serve.
    Graph({{"TITLEV.PNG", ColourPNG(Art(1), AdapterColours(4))}}, kPicScript, &r,
          {"-V", "-F", "--palette=NONE.GPL", "T.SCR"});
    EXPECT_EQ(r.status, 1);
    // The missing palette file is reported at the LOAD line, because it is opened only when that
    // screen needs it.
    EXPECT_EQ(r.err, "T.SCR:3: error: The palette file 'NONE.GPL' doesn't exist!\nLOAD TITLE\n");
}

}  // namespace
}  // namespace tilmak::test

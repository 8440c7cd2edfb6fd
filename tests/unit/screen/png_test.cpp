// PNG screens: the converted bytes of the IFF screen holding the same colour
// numbers, exact colour matching, palette files, and the alpha mask.
#include <sys/stat.h>

#include "screen_fixture.h"
#include "support/png_writer.h"

namespace screentest {
namespace {

// Adds to the shared screen fixture a way to get reference bytes: the same picture is sent through
// the IFF reader, so a PNG passes only if it converts to the identical screen. The reference is a
// load like any other and replaces what the reader remembers of the last screen, so its place in a
// test matters.
class PngScreenTest : public ScreenTest {
protected:
    // The converted screen of the picture as an IFF file of the adapter's planes.
    std::vector<uint8_t> FromLbm(const Picture& pic, int planes) {
        IlbmOptions o;
        o.planes = planes;
        o.compress = true;
        // The reference has a file name of its own, so it never overwrites the PNG under test in
        // the scratch folder.
        return Convert(MakeILBM(pic, o), "REF.LBM");
    }
};

// Pairs the letter that selects the adapter with its bit planes; the planes give the colour count,
// 1 << planes: 4, 16 or 256.
struct AdapterCase {
    char letter;
    int planes;
};
// The case table below picks entries by position, so their order matters.
constexpr AdapterCase kAdapters[] = {{'C', 2}, {'E', 4}, {'V', 8}};

// Each picture is loaded twice as a PNG, once as colour numbers and once as colours, and both must
// give the bytes of the one IFF reference.
TEST_F(PngScreenTest, IndexedPngsGiveTheBytesOfTheLbm) {
    struct Case {
        AdapterCase a;
        // The depth is the PNG's own bits per pixel and may differ from the adapter's planes: 328
        // x 9 on CGA is stored with 8 bits, 16 x 3 with 1.
        int width, height, depth;
    } cases[] = {{kAdapters[0], 320, 200, 2}, {kAdapters[0], 328, 9, 8}, {kAdapters[0], 16, 3, 1},
                 {kAdapters[1], 320, 200, 4}, {kAdapters[1], 640, 350, 4}, {kAdapters[1], 328, 9, 8},
                 {kAdapters[2], 320, 200, 8}, {kAdapters[2], 328, 9, 8},   {kAdapters[2], 24, 2, 2},
                 // Widths that are no multiple of 8 are held padded with colour 0, as an ILBM's.
                 {kAdapters[0], 13, 3, 2},    {kAdapters[1], 380, 4, 4},   {kAdapters[2], 21, 2, 8}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.a.letter << " " << c.width << "x" << c.height << " depth " << c.depth);
        format = c.a.letter;
        // The smaller of the two limits keeps the colour numbers valid on both sides: CGA at depth
        // 8 uses 2 bits, numbers 0 to 3, and CGA at depth 1 only 0 and 1.
        const Picture pic = Pattern(c.width, c.height, std::min(c.a.planes, c.depth), unsigned(c.width + c.depth));
        // Made before the PNG is loaded, because the CurrentLBM checks below must see the PNG's
        // values and not the reference's.
        const std::vector<uint8_t> want = FromLbm(pic, c.a.planes);
        EXPECT_EQ(Convert(IndexedPNG(pic, c.depth), "PIC.PNG"), want);
        // Rounds up to whole bytes: 13 becomes 16, 21 becomes 24, 380 becomes 384, and 320 stays.
        EXPECT_EQ(CurrentLBM.width, (c.width + 7) / 8 * 8);
        EXPECT_EQ(CurrentLBM.height, c.height);
        EXPECT_EQ(CurrentLBM.planes, c.a.planes);
        // The same numbers in colours: the adapter's own, or on VGA those of --palette.
        const std::vector<uint8_t> colours = c.a.planes == 8 ? DistinctPalette() : AdapterColours(c.a.planes);
        if (c.a.planes == 8) {
            // Every VGA case writes the same palette bytes, so one kept from an earlier case would
            // still fit.
            WriteFile("PAL.BIN", colours);
            paletteFile = "PAL.BIN";
        }
        EXPECT_EQ(Convert(ColourPNG(pic, colours), "RGB.PNG"), want);
        paletteFile.clear();
    }
}

// A grey PNG has no colour numbers, so the reader has to find black and white among the adapter's
// colours.
TEST_F(PngScreenTest, GreyPngsMatchTheirLevels) {
    format = 'C';   // black and white are CGA colours 0 and 3
    Picture pic = MakePicture(8, 1);
    pic.pixels = {0, 3, 3, 0, 0, 0, 3, 3};
    PngOptions o;
    o.kind = PngKind::Grey;
    o.bitDepth = 1;
    std::vector<uint8_t> levels;
    // A 1-bit sample can only be 0 or 1, so colour 3 is stored as level 1: 0, 3, 3, 0 becomes 0,
    // 1, 1, 0. The expected screen still holds the 3s.
    for (uint8_t v : pic.pixels) levels.push_back(v ? 1 : 0);
    EXPECT_EQ(Convert(MakePNG(8, 1, levels, o), "GREY.PNG"), Expected(pic, 2));
}

// Each case breaks one rule and must be refused with a message naming the place or the limit.
// Positions are x,y: the pixel at 2 * 16 + 5 is reported as 5,2.
TEST_F(PngScreenTest, ColourNumbersAndColoursTheAdapterLacksStopWhereTheyAre) {
    Picture pic = MakePicture(16, 4);
    struct Case {
        const char* what;
        char letter;
        std::vector<uint8_t> file;
        std::string message;
    } cases[] = {
        {"index 4 on CGA", 'C', [&] { Picture p = pic; p.pixels[2 * 16 + 5] = 4; return IndexedPNG(p, 4); }(),
         "The PNG screen 'PIC.PNG' has colour 4 at 5,2. A CGA screen only takes colours 0 to 3!"},
        {"index 16 on EGA", 'E', [&] { Picture p = pic; p.pixels[15] = 16; return IndexedPNG(p, 8); }(),
         "The PNG screen 'PIC.PNG' has colour 16 at 15,0. An EGA screen only takes colours 0 to 15!"},
        {"a colour off by one", 'E',
         [&] {
             std::vector<uint8_t> pal = AdapterColours(4);
             // Appended behind the 16 EGA colours as number 16, one step of blue away from colour
             // 1 (#0000AA). This shows that matching is exact and that the nearest colour is only
             // named, not used.
             pal.insert(pal.end(), {0, 0, 0xAB});
             Picture p = pic;
             // Row 3, column 7, which the message gives as 7,3.
             p.pixels[3 * 16 + 7] = 16;
             return ColourPNG(p, pal);
         }(),
         "The PNG screen 'PIC.PNG' has the colour #0000AB at 7,3, which the EGA colours don't hold (the nearest "
         "is colour 1, #0000AA). Draw with those colours only!"},
        {"an EGA colour on CGA", 'C', ColourPNG(pic, {0x55, 0x55, 0x55}),
         "The PNG screen 'PIC.PNG' has the colour #555555 at 0,0, which the CGA colours don't hold (the nearest "
         "is colour 0, #000000). Draw with those colours only!"},
        {"colours on VGA without --palette", 'V', ColourPNG(pic, {0, 0, 0}),
         "The PNG screen 'PIC.PNG' holds colours, not palette indices. A VGA screen takes colours only with "
         "--palette=FILE, or save it as an indexed PNG!"},
        {"a width that pads to 65536", 'E', IndexedPNG(MakePicture(65535, 1), 4),
         "The PNG screen 'PIC.PNG' is 65535 pixels wide. Padded to whole bytes, its rows would be 65536 pixels, "
         "more than I can hold!"},
        {"a damaged file", 'E', [&] { std::vector<uint8_t> f = IndexedPNG(pic, 4); f.resize(f.size() - 20); return f; }(),
         "The PNG screen 'PIC.PNG' cannot be decoded: "},
        // libpng itself only finds the header invalid.
        {"a size of 0x0", 'E',
         [&] {
             std::vector<uint8_t> f = IndexedPNG(pic, 4);
             // Bytes 16 to 23 are the width and height: 8 bytes of signature, 4 of chunk length
             // and 4 of chunk type come before them.
             std::fill(f.begin() + 16, f.begin() + 24, uint8_t(0));
             return f;
         }(),
         "The PNG screen 'PIC.PNG' has a size of 0x0 in its IHDR chunk, an image without pixels!"},
        {"larger than the reader takes", 'V', IndexedPNG(MakePicture(64, 16), 8),
         "The PNG screen 'PIC.PNG' is 64 by 16 pixels, too large to load!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        format = c.letter;
        // Set in every pass, so the low limit holds for its one case only. There 64 x 16 pixels in
        // 8 planes need 1024 bytes, just over 1000.
        lbmmemmax = std::string(c.what) == "larger than the reader takes" ? 1000 : LBMMEMMAX;
        const std::string m = Refuse(c.file, "PIC.PNG");
        // A part of the message is enough, since the text for a damaged file goes on after the
        // colon with a reason that is not pinned here.
        EXPECT_NE(m.find(c.message), std::string::npos) << m;
    }
}

// The DAC takes 6 bits per component, so 8-bit values arrive shifted right by two: 200 becomes 50
// and 55 becomes 13.
TEST_F(PngScreenTest, VgaShowsTheColoursOfThePngOrOfItsPalette) {
    format = 'V';
    Picture pic = Pattern(16, 2, 8);
    pic.palette = DistinctPalette();
    Convert(IndexedPNG(pic, 8), "PIC.PNG");
    EXPECT_EQ(pc::dac[200][0], 200 >> 2);
    EXPECT_EQ(pc::dac[200][1], 55 >> 2);

    std::vector<uint8_t> pal(768, 0);
    // Byte 27 is the red of entry 9, the only entry that is not black. The picture below is filled
    // with colour 9, so its pixels can match nothing else.
    pal[3 * 9] = 0x80;
    WriteFile("PAL.BIN", pal);
    paletteFile = "PAL.BIN";
    Convert(ColourPNG(MakePicture(8, 1, 9), pal), "RGB.PNG");
    EXPECT_EQ(pc::dac[9][0], 0x80 >> 2);
    // Entry 200 had red 50 after the first load; 0 shows that the palette file replaced the whole
    // DAC, not just the entry in use.
    EXPECT_EQ(pc::dac[200][0], 0);
}

// One RGB picture is read with the same palette in five file formats, and the screen must be the
// same each time.
TEST_F(PngScreenTest, PaletteFilesOfEveryFormat) {
    format = 'V';
    // 20 colours, the last a copy of the first: the first entry that holds a colour wins.
    std::vector<uint8_t> pal = DistinctPalette();
    // 57 bytes are 19 colours, numbers 0 to 18; the copy added next becomes number 19.
    pal.resize(57);
    pal.insert(pal.end(), pal.begin(), pal.begin() + 3);
    Picture pic = Pattern(16, 4, 4);
    for (uint8_t& p : pic.pixels) p = uint8_t(p % 19);
    pic.pixels[3] = 19;   // the copy reads as colour 0
    const std::vector<uint8_t> rgb = ColourPNG(pic, pal);
    // Put back only after the PNG was made: the file keeps the copied colour at pixel 3, while the
    // expected screen has the first entry that holds it.
    pic.pixels[3] = 0;
    const std::vector<uint8_t> want = Expected(pic, 8);

    // The two text formats differ where a parser could trip: the GIMP file has header lines, a
    // comment and a name after each colour, the JASC file a colour count and CRLF line ends.
    std::string gpl = "GIMP Palette\nName: test\nColumns: 4\n# a comment\n", jasc = "JASC-PAL\r\n0100\r\n20\r\n";
    for (size_t i = 0; i < pal.size(); i += 3) {
        const std::string line = std::to_string(pal[i]) + " " + std::to_string(pal[i + 1]) + " " + std::to_string(pal[i + 2]);
        gpl += line + "\tcolour\n";
        jasc += line + "\r\n";
    }
    std::vector<uint8_t> raw = pal;
    raw.resize(768, 0x11);   // 0x111111 is no colour of the picture
    // Only the palette of this picture matters; its pixels are never compared.
    Picture holder = MakePicture(16, 1);
    holder.palette = pal;
    IlbmOptions ilbm;
    ilbm.planes = 8;
    // The ILBM carries all 256 entries, while the PNG case goes back to the 20 colours of pal.
    holder.palette.resize(768, 0x11);
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"PAL.LBM", MakeILBM(holder, ilbm)},
        {"PAL.PNG", [&] { Picture p = holder; p.palette = pal; return IndexedPNG(p, 8); }()},
        {"PAL.GPL", std::vector<uint8_t>(gpl.begin(), gpl.end())},
        {"PAL.PAL", std::vector<uint8_t>(jasc.begin(), jasc.end())},
        {"PAL.RAW", raw},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ResetScreen();   // the palette is read once a run
        WriteFile(c.name, c.bytes);
        paletteFile = c.name;
        EXPECT_EQ(Convert(rgb, "RGB.PNG"), want);
    }
}

TEST_F(PngScreenTest, PaletteFilesThatCannotServe) {
    format = 'V';
    const std::string S = "The palette file 'P'";
    auto text = [](const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end()); };
    std::string many = "GIMP Palette\n";
    // 257 lines, one more than a palette can hold.
    for (int i = 0; i < 257; i++) many += "1 2 3\n";
    IlbmOptions nocmap;
    nocmap.writeCMAP = false;
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        // False leaves the file out altogether, which tells a missing palette from an empty one.
        bool write;
        std::string message;
    } cases[] = {
        {"missing", {}, false, S + " doesn't exist!"},
        {"empty", {}, true, S + " is empty!"},
        {"something else", text("hello"), true, S + " is no palette I know: give an ILBM or PBM file"},
        {"an ILBM without CMAP", MakeILBM(MakePicture(16, 1), nocmap), true, S + " has no CMAP chunk!"},
        {"a PNG without palette", ColourPNG(MakePicture(8, 1), {1, 2, 3}), true,
         S + " is a PNG without a palette: save it as an indexed PNG!"},
        {"a bad GIMP line", text("GIMP Palette\n1 2 3\n1 2 300 red\n"), true,
         S + " has '1 2 300 red' in line 3, which is no colour of three numbers from 0 to 255!"},
        {"more than 256 colours", text(many), true, S + " holds more than 256 colours!"},
        {"a JASC count that does not match", text("JASC-PAL\n0100\n3\n1 2 3\n"), true,
         S + " promises 3 colours and holds 1!"},
        {"a JASC count of 0", text("JASC-PAL\n0100\n0\n"), true, S + " gives 0 as its number of colours. I take 1 to 256!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ResetScreen();
        // Without this the file of an earlier case could stand in for a missing one. Removing a
        // file that is not there is no error.
        std::filesystem::remove("P");
        if (c.write) WriteFile("P", c.bytes);
        paletteFile = "P";
        // An RGB PNG on VGA cannot be converted without a palette, so the load has to read the
        // file.
        const std::string m = Refuse(ColourPNG(MakePicture(8, 1), {0, 0, 0}), "RGB.PNG");
        EXPECT_NE(m.find(c.message), std::string::npos) << m;
    }
}

// A palette file that is a folder or a FIFO says so, and is never opened;
// one that is not there still doesn't exist.
TEST_F(PngScreenTest, PaletteFilesThatAreNoFiles) {
    format = 'V';
    fs::create_directories("FOLDER");
    // Opening a FIFO for reading waits for a writer, and none ever comes here: a reader that
    // opened it would hang the test instead of failing it.
    ASSERT_EQ(::mkfifo("PIPE", 0600), 0);
    // The link itself exists but its target does not, and it must be reported like a missing file.
    fs::create_symlink("GONE", "DANGLING");
    struct Case {
        const char* name;
        // An empty note means that no note at all may appear on stderr.
        std::string message, note;
    } cases[] = {
        {"FOLDER", "The palette file 'FOLDER' is a folder, not a palette file!", ""},
        {"PIPE", "The palette file 'PIPE' is not a regular file!",
         "'PIPE' is a named pipe (FIFO); a palette is read whole, and only from a regular file"},
        {"DANGLING", "The palette file 'DANGLING' doesn't exist!", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ResetScreen();
        paletteFile = c.name;
        testing::internal::CaptureStderr();
        const std::string m = Refuse(ColourPNG(MakePicture(8, 1), {0, 0, 0}), "RGB.PNG");
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_NE(m.find(c.message), std::string::npos) << m;
        if (c.note.empty())
            EXPECT_EQ(err.find("note:"), std::string::npos) << err;
        else
            EXPECT_NE(err.find("tilmak: note: " + c.note), std::string::npos) << err;
    }
}

// The mask from alpha has the bytes of a mask screen drawn in the adapter's
// see-through colour (3, 15, 255) where alpha is below 128, and 0 elsewhere.
TEST_F(PngScreenTest, AlphaGivesTheMaskScreenOfTheSeeThroughColour) {
    for (const AdapterCase& a : kAdapters)
        for (bool indexed : {false, true}) {
            SCOPED_TRACE(testing::Message() << a.letter << (indexed ? " indexed with tRNS" : " RGBA"));
            format = a.letter;
            const int w = 21, h = 5;   // padded to 24: the padding opaque, as a drawn mask's colour 0
            Picture pic = Pattern(w, h, std::min(a.planes, 4));
            Picture mask = MakePicture(w, h);
            std::vector<uint8_t> alpha(size_t(w) * h);
            for (size_t i = 0; i < alpha.size(); i++) {
                // Puts both sides of the threshold next to each other, 127 (see-through) and 128
                // (opaque), with other values between them: 80 at pixel 2, 200 at pixel 5.
                alpha[i] = uint8_t(i % 3 == 0 ? 127 : i % 3 == 1 ? 128 : (i * 40) % 256);
                // All planes set gives the see-through colour: (1 << 2) - 1 is 3, then 15 and 255.
                mask.pixels[i] = alpha[i] < 128 ? uint8_t((1 << a.planes) - 1) : 0;
            }
            std::vector<uint8_t> file;
            if (indexed) {
                // The alpha of a pixel is its colour number's, 127 and 128 among them.
                const int n = a.planes == 2 ? 4 : 16;
                PngOptions o;
                for (int k = 0; k < n; k++) {
                    // These greys are not the adapter's colours, so the screen only comes out
                    // right if the colour numbers are taken as they stand.
                    o.palette.insert(o.palette.end(), {uint8_t(k), uint8_t(k), uint8_t(k)});
                    // With 16 colours the alpha rises by 17 a step, less 8 from number 8 on: 7
                    // gets 119 and 8 gets exactly 128, so colours 0 to 7 are see-through.
                    o.trns.push_back(n == 4 ? std::vector<uint8_t>{0, 127, 128, 255}[size_t(k)] : uint8_t(k * 17 - 8 * (k > 7)));
                }
                for (size_t i = 0; i < alpha.size(); i++) {
                    pic.pixels[i] = uint8_t(pic.pixels[i] % n);
                    // Replaces the mask worked out above, because here alpha belongs to the colour
                    // number and not to the pixel's position.
                    mask.pixels[i] = o.trns[pic.pixels[i]] < 128 ? uint8_t((1 << a.planes) - 1) : 0;
                }
                file = MakePNG(w, h, pic.pixels, o);
            } else {
                const std::vector<uint8_t> colours = a.planes == 8 ? DistinctPalette() : AdapterColours(a.planes);
                if (a.planes == 8) {
                    WriteFile("PAL.BIN", colours);
                    paletteFile = "PAL.BIN";
                }
                file = ColourPNG(pic, colours, &alpha);
            }
            const std::vector<uint8_t> screen = Convert(file, "PIC.PNG");
            std::vector<uint8_t> got;
            LBMtype lbm{};
            // Must come before the FromLbm calls below: they load screens of their own, and the
            // mask would be gone.
            ASSERT_TRUE(AlphaMask(got, &lbm));
            EXPECT_EQ(lbm.width, 24);
            EXPECT_EQ(lbm.height, h);
            EXPECT_EQ(lbm.planes, a.planes);
            EXPECT_EQ(screen, FromLbm(pic, a.planes));
            EXPECT_EQ(got, FromLbm(mask, a.planes));
            // Any screen read after it takes it away.
            EXPECT_FALSE(AlphaMask(got, &lbm));
            // The indexed pass for the same adapter comes next and has to work without a palette
            // file.
            paletteFile.clear();
        }
}

// Screens written by netpbm's pnmtopng, so the reader is not checked only
// against the writer of our own tests: indexed in the EGA's order, and RGB.
TEST_F(PngScreenTest, PnmtopngScreens) {
    format = 'E';
    const Picture pic = Pattern(320, 200, 4, 5);
    const std::vector<uint8_t> colours = AdapterColours(4);
    auto ppm = [](int w, int h, const std::vector<uint8_t>& rgb) {
        std::string head = "P6\n" + std::to_string(w) + " " + std::to_string(h) + "\n255\n";
        std::vector<uint8_t> bytes(head.begin(), head.end());
        bytes.insert(bytes.end(), rgb.begin(), rgb.end());
        return bytes;
    };
    std::vector<uint8_t> rgb;
    for (uint8_t c : pic.pixels) rgb.insert(rgb.end(), &colours[3 * c], &colours[3 * c] + 3);
    WriteFile("pic.ppm", ppm(320, 200, rgb));
    // The colours as a picture 16 pixels wide and one high, whose order gives the indexed PNG its
    // colour numbers.
    WriteFile("map.ppm", ppm(16, 1, colours));
    for (const char* options : {"-palette=map.ppm", "-force"}) {
        SCOPED_TRACE(options);
        const std::string cmd = std::string("pnmtopng -quiet ") + options + " pic.ppm > PIC.PNG";
        ASSERT_EQ(std::system(cmd.c_str()), 0) << "pnmtopng (netpbm) is needed: " << cmd;
        const std::vector<uint8_t> file = ReadFile("PIC.PNG");
        ASSERT_GT(file.size(), 26u);
        // Byte 25 follows the 8 bytes of size and the one of bit depth. Checking it makes sure
        // that pnmtopng really wrote both kinds, so that each way through the reader is tried.
        EXPECT_EQ(file[25], options[1] == 'p' ? 3 : 2);   // the colour type: palette, or RGB
        Result r = Load("PIC.PNG");
        ASSERT_TRUE(r.ok) << r.message;
        EXPECT_EQ(r.screen, Expected(pic, 4));
    }
}

TEST_F(PngScreenTest, NoAlphaNoMask) {
    format = 'E';
    Convert(IndexedPNG(Pattern(16, 2, 4), 4), "PIC.PNG");
    // Filled beforehand, to show that a refused request leaves the caller's vector untouched.
    std::vector<uint8_t> got = {1};
    LBMtype lbm{};
    EXPECT_FALSE(AlphaMask(got, &lbm));
    EXPECT_EQ(got, std::vector<uint8_t>{1});
}

}  // namespace
}  // namespace screentest

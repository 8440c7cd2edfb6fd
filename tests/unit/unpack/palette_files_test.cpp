// export --palette takes the palette files tilmak's --palette takes, and
// refuses the others with the words tilmak stops with; without --palette a
// VGA export says whose colours it shows.
#include <gtest/gtest.h>

#include <sstream>

#include "pkgbuild.h"
#include "screen/lbmload.h"
#include "support/png_writer.h"
#include "support/scratchdir.h"
#include "support/stops.h"
#include "unpack/image.h"
#include "unpack/tool.h"

namespace tilmak::unpack {
namespace {

// What one run of the tool leaves behind: its exit status and the text of its two streams, kept
// apart so that a test can demand an empty err.
struct Outcome {
    int status;
    std::string out, err;
};
// Calls the tool's entry point in this process with string streams, so the files a test wrote
// under relative names are the ones the run looks up.
Outcome Unpack(const std::vector<std::string>& args) {
    std::ostringstream out, err;
    const int st = UnpackMain(args, out, err);
    return {st, out.str(), err.str()};
}

void Write(const std::string& name, const std::string& bytes) { test::WriteWholeFile(name, bytes); }
void Write(const std::string& name, const std::vector<uint8_t>& bytes) {
    test::WriteWholeFile(name, std::string(bytes.begin(), bytes.end()));
}

// A package of the adapter with one 16x1 picture of colours 16 to 31.
void WritePicturePackage(char adapter) {
    test::PackagePlan s;
    s.adapter = adapter;
    // Pixels per byte: 1 on V, 8 on E (one plane), 4 on C. The sixteen pixels thus take 16 bytes
    // on V, 2 bytes in each of 4 planes on E, and 4 bytes on C.
    const int ppb = adapter == 'V' ? 1 : adapter == 'E' ? 8 : 4;
    std::vector<uint8_t> pic(adapter == 'V' ? 16 : adapter == 'E' ? 8 : 4, 0);
    // Only the V picture gets colours of its own; on E and C the bytes stay 0, which is enough for
    // a test that reads no pixels there.
    if (adapter == 'V')
        for (int i = 0; i < 16; i++) pic[size_t(i)] = uint8_t(16 + i);
    // The width is given in bytes, not pixels: 16 on V, 2 on E, 4 on C.
    s.pics.push_back({"P", pic, uint16_t(16 / ppb), 1});
    const PackageFiles f = test::BuildPackage(s);
    Write(f.graphName, *f.graph);
    Write(f.headName, *f.head);
    Write(f.dictName, *f.dict);
    Write(f.infoName, *f.info);
    test::WriteWholeFile(f.hName, *f.hsource);
}

// The colour the exported picture shows at pixel x.
uint32_t Shown(int x) {
    int w, h;
    std::vector<uint32_t> px;
    std::string why;
    // An ASSERT cannot stand in a function that returns a value, so a failed read is only recorded
    // here, and the check for an empty px keeps the index in range.
    EXPECT_TRUE(ReadPNG("png/0001_PIC_PPIC.png", w, h, px, why)) << why;
    // The shift drops the low byte of the pixel and leaves red, green and blue as Colour packs
    // them.
    return px.empty() ? 0 : px[size_t(x)] >> 8;
}

// The colour as decimal text, the form the GIMP and JASC lines share: Colour(16) is 0x10EF50 and
// gives "16 239 80".
std::string Rgb(uint32_t c) {
    return std::to_string(c >> 16) + " " + std::to_string((c >> 8) & 0xFF) + " " + std::to_string(c & 0xFF);
}

// Colour i of the palettes: distinct, so that a pixel names its entry.
uint32_t Colour(int i) { return uint32_t(i) << 16 | uint32_t(255 - i) << 8 | uint32_t((i * 37) & 0xFF); }

TEST(ExportPalette, EveryFormTilmakTakes) {
    std::vector<uint8_t> raw;
    // Three bytes per entry, red first, 768 in all; each cast keeps only the low byte of the
    // shifted colour.
    for (int i = 0; i < 256; i++) raw.insert(raw.end(), {uint8_t(Colour(i) >> 16), uint8_t(Colour(i) >> 8), uint8_t(Colour(i))});
    std::string gpl = "GIMP Palette\nName: game\nColumns: 16\n# the game's colours\n";
    std::string jasc = "JASC-PAL\r\n0100\r\n32\r\n";
    for (int i = 0; i < 32; i++) {
        gpl += Rgb(Colour(i)) + "\tcolour " + std::to_string(i) + "\n";
        jasc += Rgb(Colour(i)) + "\r\n";
    }
    // The length 20 is needed because the text holds zero bytes, at which a plain C string would
    // end. The chunk length 0x60 is 96 bytes, or 32 colours, just enough for the picture's entries
    // 16 to 31.
    const std::string head("FORM\0\0\0\0ILBMCMAP\0\0\0\x60", 20);
    std::vector<uint8_t> lbm(head.begin(), head.end());
    for (size_t i = 0; i < 96; i++) lbm.push_back(raw[i]);
    test::Picture indexed = test::MakePicture(4, 4);
    indexed.palette.assign(raw.begin(), raw.begin() + 96);
    // GAME.PAL holds raw bytes and game.pal JASC text, so the extension alone cannot tell the
    // form.
    const struct {
        const char* file;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"GAME.PAL", raw},
        {"game.gpl", std::vector<uint8_t>(gpl.begin(), gpl.end())},
        {"game.pal", std::vector<uint8_t>(jasc.begin(), jasc.end())},
        {"TITLEV.LBM", lbm},
        {"title.png", test::IndexedPNG(indexed, 8)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        test::ScratchDir dir;
        WritePicturePackage('V');
        Write(c.file, c.bytes);
        const Outcome r = Unpack({"export", "--out", "png", "--palette", c.file});
        ASSERT_EQ(r.status, 0) << r.err;
        // An empty err also shows that the note about the BIOS colours stays away once a palette
        // is given.
        EXPECT_EQ(r.err, "");
        // Pixel x holds colour 16 + x, so a palette shifted by an entry or with swapped channels
        // fails here.
        for (int x = 0; x < 16; x++) EXPECT_EQ(Shown(x), Colour(16 + x)) << x;
    }
}

// Each file tilmak's --palette refuses, export refuses with the same words.
TEST(ExportPalette, RefusedInTilmaksWords) {
    test::Picture rgb = test::MakePicture(2, 2);
    const struct {
        const char* file;
        std::string bytes;
        // A part of the refusal. In cut.lbm, for example, the CMAP promises 0x30 = 48 bytes and
        // the file ends right after that length.
        const char* words;
    } cases[] = {
        {"notes.txt", "the game's colours", "is no palette I know"},
        {"short.pal", "JASC-PAL\n0100\n3\n0 0 0\n1 1 1\n", "promises 3 colours and holds 2"},
        {"bad.gpl", "GIMP Palette\n0 0 300\n", "has '0 0 300' in line 2"},
        {"cut.lbm", std::string("FORM\0\0\0\0ILBMCMAP\0\0\0\x30", 20), "ends inside its CMAP chunk"},
        {"rgb.png", [&] {
             auto b = test::ColourPNG(rgb, test::AdapterColours(4));
             return std::string(b.begin(), b.end());
         }(),
         "is a PNG without a palette: save it as an indexed PNG"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        test::ScratchDir dir;
        WritePicturePackage('V');
        Write(c.file, c.bytes);
        const Outcome r = Unpack({"export", "--out", "png", "--palette", c.file});
        EXPECT_EQ(r.status, 1);
        const std::string line = "tilmak-unpack: " + std::string(c.file) + ": ";
        // Finding the prefix at position 0 means err starts with it; the ASSERT also keeps the
        // substr below from starting past the end.
        ASSERT_EQ(r.err.rfind(line, 0), 0u) << r.err;
        const std::string said = r.err.substr(line.size(), r.err.find('\n') - line.size());
        EXPECT_NE(said.find(c.words), std::string::npos) << said;
        // tilmak's stop: its name, then the same words and a '!'.
        const test::Stopped s = test::CatchStop([&] { ReadPaletteFile(c.file); });
        EXPECT_EQ(s.status, 1);
        // The whole of what export said is looked for, not just c.words, so the two programs
        // cannot drift apart in the rest of the sentence.
        EXPECT_NE(s.out.find("The palette file '" + std::string(c.file) + "' " + said + "!"), std::string::npos)
            << s.out;
    }
}

TEST(ExportPalette, AVgaExportWithoutPaletteSaysWhoseColoursItShows) {
    for (char adapter : {'C', 'E', 'V'}) {
        SCOPED_TRACE(adapter);
        test::ScratchDir dir;
        WritePicturePackage(adapter);
        const Outcome r = Unpack({"export", "--out", "png"});
        ASSERT_EQ(r.status, 0) << r.err;
        // The note is compared in full and goes with status 0: it informs and does not fail the
        // export. C and E must stay silent.
        if (adapter == 'V')
            EXPECT_EQ(r.err, "tilmak-unpack: note: no --palette: the VGA colours are the BIOS's start-up colours, "
                             "which need not be the game's; give the palette the game sets (a screen of the "
                             "project, or the file of tilmak's --palette) with --palette FILE\n");
        else
            EXPECT_EQ(r.err, "");
    }
}

}  // namespace
}  // namespace tilmak::unpack

// The words of the PNG colour stops: a palette file is one thing, an
// adapter's colours are many.
#include "screen_fixture.h"
#include "support/png_writer.h"

namespace screentest {
namespace {

class PngWordsTest : public ScreenTest {};

TEST_F(PngWordsTest, AColourNoneOfTheTargetsHold) {
    const Picture pic = MakePicture(8, 1, 1);
    const struct {
        char letter;
        std::vector<uint8_t> colours;   // of the PNG
        std::string message;
    } cases[] = {
        {'V', {0, 0, 0, 0x12, 0x34, 0x56},
         "which the palette 'PAL.BIN' doesn't hold (the nearest is colour 0, #000000)"},
        {'E', {0, 0, 0, 0x12, 0x34, 0x56}, "which the EGA colours don't hold (the nearest is colour 8, #555555)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.letter);
        format = c.letter;
        std::vector<uint8_t> palette(768, 0);   // black, white, and black again
        std::fill(palette.begin() + 3, palette.begin() + 6, uint8_t(0xFF));
        WriteFile("PAL.BIN", palette);
        paletteFile = c.letter == 'V' ? "PAL.BIN" : "";
        const std::string m = Refuse(ColourPNG(pic, c.colours), "PIC.PNG");
        EXPECT_NE(m.find("The PNG screen 'PIC.PNG' has the colour #123456 at 0,0, " + c.message), std::string::npos)
            << m;
        paletteFile.clear();
    }
}

}  // namespace
}  // namespace screentest

/*
 * Draws the text cells as a 640 by 400 picture, one palette colour per pixel, row after row from
 * the top left.
 */
#include "platform/display.h"
#include "platform/font8x16.h"
#include "platform/textscreen.h"

namespace tilmak::pc {

std::vector<uint32_t> TextToRGB(bool cursorOn) {
    std::vector<uint32_t> px(size_t(TEXTCOLS * 8) * size_t(TEXTROWS * 16));
    const uint8_t* cells = TextCells();
    const size_t width = TEXTCOLS * 8;
    for (int row = 0; row < TEXTROWS; row++) {
        for (int col = 0; col < TEXTCOLS; col++) {
            uint8_t ch = cells[(row * TEXTCOLS + col) * 2];
            uint8_t attr = cells[(row * TEXTCOLS + col) * 2 + 1];
            // Bit 7 is blink, not a bright background, as the BIOS sets it up.
            uint32_t fg = egaPalette[attr & 0x0F], bg = egaPalette[(attr >> 4) & 0x07];
            // The cursor counts from 1, the loops from 0.
            bool cursor = cursorOn && row + 1 == cursorY && col + 1 == cursorX;
            for (int y = 0; y < 16; y++) {
                uint8_t bits = font8x16[ch][y];
                if (cursor && y >= 14) bits = 0xFF;
                // For row 1, column 2, y 3 this is (16 + 3) * 640 + 16 = 12176.
                uint32_t* out = &px[size_t(row * 16 + y) * width + size_t(col * 8)];
                // The top bit is the leftmost pixel.
                for (int x = 0; x < 8; x++) out[x] = (bits & (0x80 >> x)) ? fg : bg;
            }
        }
    }
    return px;
}

}  // namespace tilmak::pc

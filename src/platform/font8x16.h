// The program's own 8x16 font for code page 437, for drawing the text screen
// as pictures (window, snapshots).
#pragma once
#include <cstdint>
#include <vector>

namespace tilmak::pc {

extern const uint8_t font8x16[256][16];

// The 80x25 text cells as 640x400 0xRRGGBB pixels in the 16 text colours;
// the cursor as an underline when cursorOn.
std::vector<uint32_t> TextToRGB(bool cursorOn);

}  // namespace tilmak::pc

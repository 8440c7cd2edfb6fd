// The font chunk: height, 256 record positions, 256 widths, then the records.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace tilmak::unpack {

struct FontChunk {
    int height = 0;
    uint16_t charoff[256] = {};
    uint8_t widths[256] = {};
    uint32_t record[256] = {};   // where each record lies (charoff keeps only 16 bits)
    bool masked = false;
};

// Bytes of one character row in the adapter's font layout.
uint32_t FontRowBytes(char adapter, uint32_t width);

// Reads and checks a font chunk: every grabbed code's record where the
// position table says, in code order from byte 770, filling the chunk exactly.
bool ParseFont(const std::vector<uint8_t>& chunk, char adapter, bool masked, FontChunk& font, std::string& why);

}  // namespace tilmak::unpack

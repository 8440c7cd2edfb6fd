/*
 * Checks a font chunk by walking the character codes in order and working out where each record
 * must begin. FontRowBytes gives the row length from which ParseFont gets each record's size. The
 * first mismatch ends the walk with a reason in why, and font is then only partly filled.
 */
#include "unpack/font.h"

#include "core/littleendian.h"
#include "unpack/package.h"

namespace tilmak::unpack {

uint32_t FontRowBytes(char adapter, uint32_t width) {
    // Rounded up to whole bytes: at 8 pixels per byte a width of 9 gives (9 + 7) / 8 = 2.
    const uint32_t ppb = uint32_t(AdapterOf(adapter).pixelsPerByte);
    return (width + ppb - 1) / ppb;
}

bool ParseFont(const std::vector<uint8_t>& chunk, char adapter, bool masked, FontChunk& font, std::string& why) {
    font = FontChunk{};
    font.masked = masked;
    // 2 bytes of height, 512 of positions and 256 of widths make 770; the fixed offsets read below
    // rely on it.
    if (chunk.size() < 770) {
        why = "is " + std::to_string(chunk.size()) + " bytes, shorter than the 770-byte font header";
        return false;
    }
    font.height = Get16LE(&chunk[0]);
    for (int c = 0; c < 256; c++) {
        font.charoff[c] = Get16LE(&chunk[2 + 2 * c]);
        font.widths[c] = chunk[514 + c];
    }
    if (font.height == 0) {
        why = "has the character height 0";
        return false;
    }
    uint64_t pos = 770;
    for (int c = 0; c < 256; c++) {
        if (!font.widths[c]) {
            if (font.charoff[c]) {
                why = "character " + std::to_string(c) + " has a position but no width";
                return false;
            }
            continue;
        }
        // The table holds only the low 16 bits, so a record at 65546 is listed as 10; the full
        // position goes into record.
        if (font.charoff[c] != uint16_t(pos)) {
            why = "character " + std::to_string(c) + " is at " + std::to_string(font.charoff[c]) +
                  ", its record begins at " + std::to_string(pos);
            return false;
        }
        font.record[c] = uint32_t(pos);
        pos += uint64_t(FontRowBytes(adapter, font.widths[c])) * font.height * (masked ? 2 : 1);
        if (pos > chunk.size()) {
            why = "character " + std::to_string(c) + " runs past the end of the chunk";
            return false;
        }
    }
    if (pos != chunk.size()) {
        why = "its records end at " + std::to_string(pos) + " of " + std::to_string(chunk.size()) + " bytes";
        return false;
    }
    return true;
}

}  // namespace tilmak::unpack

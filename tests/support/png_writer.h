// A small writer of PNG files for test fixtures (libpng), of every colour
// type and depth a paint program saves, and the damage a reader must survive.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "support/ilbm_writer.h"

namespace tilmak::test {

enum class PngKind { Indexed, Grey, GreyAlpha, RGB, RGBA };

struct PngOptions {
    PngKind kind = PngKind::Indexed;
    int bitDepth = 8;               // 1, 2, 4, 8 (indexed, grey) or 8, 16
    std::vector<uint8_t> palette;   // indexed: 3 bytes an entry
    std::vector<uint8_t> trns;      // indexed: the alpha of the first entries
    bool interlace = false;
};

// width x height pixels, row by row: one sample each for indexed and grey
// (an index or level within bitDepth), 2, 3 or 4 for the others; 16-bit
// samples are given as uint16_t values in samples16.
std::vector<uint8_t> MakePNG(int width, int height, const std::vector<uint8_t>& samples, const PngOptions& opt);
std::vector<uint8_t> MakePNG16(int width, int height, const std::vector<uint16_t>& samples16, const PngOptions& opt);

// The picture's colour numbers as an indexed PNG of the given depth, with the
// picture's palette (or its default, as MakeILBM writes it) cut to the depth.
std::vector<uint8_t> IndexedPNG(const Picture& pic, int bitDepth = 8);

// The picture as RGB (or RGBA with the alpha of each pixel) in the colours
// of a palette, 3 bytes an entry.
std::vector<uint8_t> ColourPNG(const Picture& pic, const std::vector<uint8_t>& palette,
                               const std::vector<uint8_t>* alpha = nullptr);

// The CGA's four and the EGA's sixteen colours as the display shows them.
std::vector<uint8_t> AdapterColours(int planes);

// 256 colours, each different, so that a colour names one entry.
std::vector<uint8_t> DistinctPalette();

}  // namespace tilmak::test

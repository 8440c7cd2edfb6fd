// Reading PNG files into palette indices or 8-bit RGBA pixels.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace tilmak::pngfile {

struct PngImage {
    uint32_t width = 0, height = 0;
    bool indexed = false;           // colour type 3: pixels are palette indices
    bool alpha = false;             // an alpha channel or a tRNS chunk
    int bitDepth = 0;               // as the file has it
    std::vector<uint8_t> pixels;    // indexed: 1 byte a pixel; else R, G, B, A
    std::vector<uint8_t> opacity;   // indexed with tRNS: the alpha of each pixel, else empty
    std::vector<uint8_t> palette;   // PLTE, 3 bytes an entry (empty for grey and RGB without one)
};

// The PNG signature at the start of data. Inline and by hand, so telling a
// PNG from an IFF file needs neither libpng nor this library.
inline bool IsPng(const uint8_t* data, size_t size) {
    static constexpr uint8_t signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    return size >= 8 && std::memcmp(data, signature, 8) == 0;
}

// Decodes a whole PNG file held in memory. Pixels whose decoded size would
// pass maxBytes are refused before anything is allocated. Grey becomes RGB,
// and 16-bit samples must be 8-bit values (v * 257): anything else cannot
// match a palette exactly. On failure why says what is wrong with the file
// ("ends inside its data", the decoder's complaint, ...).
bool ReadPng(const uint8_t* data, size_t size, uint64_t maxBytes, PngImage& image, std::string& why);

}  // namespace tilmak::pngfile

// Items of the adapter layouts as pictures: colour numbers with transparency,
// and PNG files of them.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "core/types.h"  // PixelsPerByte

namespace tilmak::unpack {

struct Image {
    int width = 0, height = 0;
    std::vector<uint8_t> colour;   // colour number of each pixel
    std::vector<uint8_t> opaque;   // 1 = drawn, 0 = transparent
    Image() = default;
    Image(int w, int h) : width(w), height(h), colour(size_t(w) * h, 0), opaque(size_t(w) * h, 0) {}
    void Put(int x, int y, uint8_t c, bool o) {
        if (x < 0 || y < 0 || x >= width || y >= height) return;
        colour[size_t(y) * width + x] = c;
        opaque[size_t(y) * width + x] = o;
    }
    // Copies src with its top-left corner at (x, y).
    void Blit(const Image& src, int x, int y);
};

// An item of w byte columns and h rows as the grabber stores it: CGA one
// block of 2-bit pixels, EGA four plane blocks, VGA one byte per pixel; a
// masked item has its mask block first. Mask bit 1 = transparent; a pixel is
// transparent only when all of its mask bits are 1. data must hold the item.
Image ItemImage(const uint8_t* data, char adapter, uint32_t w, uint32_t h, bool masked);

// One font character (w pixels wide, h rows); a masked font's mask has 1 for
// opaque bits. EGA fonts are one bit per pixel and show in colour 15.
Image FontCharImage(const uint8_t* record, char adapter, uint32_t w, uint32_t h, bool masked);

// 256 colours as 0xRRGGBB.
struct Palette {
    uint32_t rgb[256] = {};
};
// The adapter's default colours: the CGA mode 04h palette, the 16 EGA
// colours, or the VGA BIOS default colour registers.
Palette DefaultPalette(char adapter);
// The CMAP of an IFF ILBM/PBM file; false with a message when there is none.
bool PaletteFromLBM(const std::vector<uint8_t>& file, Palette& pal, std::string& why);
// A palette file of any form tilmak's --palette takes (core/palettefile.h);
// false with what is wrong with it.
bool PaletteFromFile(const std::vector<uint8_t>& file, Palette& pal, std::string& why);

bool WritePNG(const std::string& path, const Image& img, const Palette& pal, std::string& why);
// RGBA pixels of a PNG file (for checking what was written).
bool ReadPNG(const std::string& path, int& width, int& height, std::vector<uint32_t>& rgba, std::string& why);

}  // namespace tilmak::unpack

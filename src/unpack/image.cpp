/*
 * Turns item bytes in the adapter layouts into Image pictures, which keep a colour number and a
 * drawn/transparent flag per pixel, and gives those numbers their RGB values from a Palette. The
 * palette comes from the adapter letter, an IFF file or another palette file, and WritePNG joins
 * picture and palette; ReadPNG goes the other way but yields plain RGBA. The functions share no
 * state, and those that can fail return false with the reason in why, worded to follow a file
 * name.
 */
#include "unpack/image.h"

#include <png.h>

#include <algorithm>

#include <cstdio>
#include <cstring>
#include <memory>

#include "core/palettefile.h"
#include "platform/display.h"
#include "pngfile/pngfile.h"
#include "pngfile/pngread.h"
#include "unpack/font.h"
#include "unpack/package.h"

namespace tilmak::unpack {

// Transparent source pixels are copied as well and wipe out what lay under them. Put drops
// whatever falls outside, so x and y may be negative.
void Image::Blit(const Image& src, int x, int y) {
    for (int r = 0; r < src.height; r++)
        for (int c = 0; c < src.width; c++) {
            const size_t i = size_t(r) * src.width + c;
            Put(x + c, y + r, src.colour[i], src.opaque[i]);
        }
}

// Colour number and mask bits of pixel x of a row, in one block of the layout.
static uint8_t CgaPixel(const uint8_t* row, uint32_t x) { return (row[x / 4] >> (6 - 2 * (x % 4))) & 3; }
static uint8_t EgaBit(const uint8_t* row, uint32_t x) { return (row[x / 8] >> (7 - x % 8)) & 1; }

Image ItemImage(const uint8_t* data, char adapter, uint32_t w, uint32_t h, bool masked) {
    const int ppb = PixelsPerByte(adapter);
    Image img(int(w * ppb), int(h));
    // Bytes of the mask and of each EGA plane: with w = 2 and h = 16 a block is 32 bytes, so a
    // masked EGA item takes five of them, 160.
    const size_t block = size_t(w) * h;
    const uint8_t* mask = masked ? data : nullptr;
    const uint8_t* pix = masked ? data + block : data;
    for (uint32_t y = 0; y < h; y++)
        for (uint32_t x = 0; x < w * ppb; x++) {
            uint8_t c = 0;
            bool transparent = false;
            const size_t r = size_t(y) * w;
            if (adapter == 'C') {
                c = CgaPixel(pix + r, x);
                transparent = mask && CgaPixel(mask + r, x) == 3;
            } else if (adapter == 'E') {
                // Plane p gives bit p of the colour, so a pixel set in planes 0 and 2 only comes
                // out as 5.
                for (int p = 0; p < 4; p++) c |= uint8_t(EgaBit(pix + p * block + r, x) << p);
                transparent = mask && EgaBit(mask + r, x);
            } else {
                c = pix[r + x];
                transparent = mask && mask[r + x] == 0xFF;
            }
            img.Put(int(x), int(y), c, !transparent);
        }
    return img;
}

Image FontCharImage(const uint8_t* record, char adapter, uint32_t w, uint32_t h, bool masked) {
    Image img{int(w), int(h)};
    // Here w counts pixels, and rows start bpr bytes apart. The record must hold bpr * h bytes,
    // twice that when masked.
    const uint32_t bpr = FontRowBytes(adapter, w);
    const uint8_t* mask = masked ? record : nullptr;
    const uint8_t* pix = masked ? record + size_t(bpr) * h : record;
    for (uint32_t y = 0; y < h; y++)
        for (uint32_t x = 0; x < w; x++) {
            const size_t r = size_t(y) * bpr;
            uint8_t c;
            // Without a mask the flag stays true, so the background of an unmasked font is drawn
            // in colour 0.
            bool opaque = true;
            if (adapter == 'C') {
                c = CgaPixel(pix + r, x);
                if (mask) opaque = CgaPixel(mask + r, x) == 3;
            } else if (adapter == 'E') {
                c = EgaBit(pix + r, x) ? 15 : 0;
                if (mask) opaque = EgaBit(mask + r, x);
            } else {
                c = pix[r + x];
                if (mask) opaque = mask[r + x] == 0xFF;
            }
            img.Put(int(x), int(y), c, opaque);
        }
    return img;
}

Palette DefaultPalette(char adapter) {
    Palette pal;
    const int colours = AdapterOf(adapter).colours;
    if (adapter == 'C') {
        for (int i = 0; i < colours; i++) pal.rgb[i] = pc::cgaPalette[i];
    } else if (adapter == 'E') {
        for (int i = 0; i < colours; i++) pal.rgb[i] = pc::egaPalette[i];
    } else {
        // Widens the DAC's 6-bit levels to 8 bits; repeating the top two bits at the bottom makes
        // 63 become 252 | 3 = 255, full brightness, instead of 252.
        auto eight = [](uint8_t v) { return uint32_t((v << 2) | (v >> 4)); };
        for (int i = 0; i < colours; i++)
            pal.rgb[i] = eight(pc::defaultDAC[i][0]) << 16 | eight(pc::defaultDAC[i][1]) << 8 | eight(pc::defaultDAC[i][2]);
    }
    return pal;
}

bool PaletteFromLBM(const std::vector<uint8_t>& f, Palette& pal, std::string& why) {
    auto be32 = [&](size_t at) {
        return uint32_t(f[at]) << 24 | uint32_t(f[at + 1]) << 16 | uint32_t(f[at + 2]) << 8 | f[at + 3];
    };
    if (f.size() < 12 || std::memcmp(f.data(), "FORM", 4) != 0 ||
        (std::memcmp(f.data() + 8, "ILBM", 4) != 0 && std::memcmp(f.data() + 8, "PBM ", 4) != 0)) {
        why = "is not an IFF ILBM or PBM file";
        return false;
    }
    size_t at = 12;
    while (at + 8 <= f.size()) {
        const uint32_t len = be32(at + 4);
        if (std::memcmp(f.data() + at, "CMAP", 4) == 0) {
            // A length running past the file or past 256 colours is cut down, and a broken last
            // triple is dropped: 50 bytes give 16 colours.
            const size_t n = std::min<size_t>({size_t(len), f.size() - at - 8, size_t(768)}) / 3;
            if (!n) break;
            // Cleared only now, so a file without usable colours leaves pal as it was; entries
            // after the last colour are black.
            pal = Palette{};
            for (size_t i = 0; i < n; i++) {
                const uint8_t* c = f.data() + at + 8 + 3 * i;
                pal.rgb[i] = uint32_t(c[0]) << 16 | uint32_t(c[1]) << 8 | c[2];
            }
            return true;
        }
        // IFF pads odd chunks to an even length: len = 5 moves on 8 + 5 + 1 = 14 bytes.
        at += 8 + size_t(len) + (len & 1);
    }
    why = "has no CMAP colours";
    return false;
}

bool PaletteFromFile(const std::vector<uint8_t>& f, Palette& pal, std::string& why) {
    palettefile::Read r = palettefile::ReadBytes(f);
    if (r.png) {
        pngfile::PngImage img;
        if (!pngfile::ReadPng(f.data(), f.size(), 64u << 20, img, why)) return false;
        r = palettefile::PngPalette(img.indexed, img.palette);
    }
    if (!r.fault.empty()) {
        // The fault follows the file's name in tilmak's messages.
        why = r.fault.substr(1, r.fault.size() - 1 - (r.fault.back() == '!'));
        return false;
    }
    pal = Palette{};
    for (size_t i = 0; i < r.rgb.size() / 3; i++)
        pal.rgb[i] = uint32_t(r.rgb[3 * i]) << 16 | uint32_t(r.rgb[3 * i + 1]) << 8 | r.rgb[3 * i + 2];
    return true;
}

namespace {
// Declared before setjmp in ReadPNG, so every return after it, a libpng error's included, frees
// both structs.
struct PngRead {
    png_structp png = nullptr;
    png_infop info = nullptr;
    ~PngRead() { png_destroy_read_struct(&png, &info, nullptr); }
};
struct File {
    FILE* f;
    ~File() {
        if (f) std::fclose(f);
    }
};
}  // namespace

bool WritePNG(const std::string& path, const Image& img, const Palette& pal, std::string& why) {
    std::vector<uint8_t> rgba(img.colour.size() * 4);
    for (size_t i = 0; i < img.colour.size(); i++) {
        const uint32_t c = pal.rgb[img.colour[i]];
        rgba[4 * i] = uint8_t(c >> 16);
        rgba[4 * i + 1] = uint8_t(c >> 8);
        rgba[4 * i + 2] = uint8_t(c);
        rgba[4 * i + 3] = img.opaque[i] ? 255 : 0;
    }
    return pngfile::WritePngFile(path, img.width, img.height, true, rgba.data(), why);
}

bool ReadPNG(const std::string& path, int& width, int& height, std::vector<uint32_t>& rgba, std::string& why) {
    File file{std::fopen(path.c_str(), "rb")};
    if (!file.f) {
        why = "cannot be opened";
        return false;
    }
    PngRead r;
    r.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (r.png) r.info = png_create_info_struct(r.png);
    if (!r.png || !r.info) {
        why = "no memory";
        return false;
    }
    // libpng reports an error by jumping back to this point, so the reading calls must come after
    // it.
    if (setjmp(png_jmpbuf(r.png))) {
        why = "is not a readable PNG file";
        return false;
    }
    png_init_io(r.png, file.f);
    // The transforms bring palette, grey, low-bit and 16-bit files to 8-bit RGB or RGBA, which is
    // why 3 or 4 channels are all the loop below handles.
    png_read_png(r.png, r.info, PNG_TRANSFORM_EXPAND | PNG_TRANSFORM_STRIP_16 | PNG_TRANSFORM_GRAY_TO_RGB, nullptr);
    width = int(png_get_image_width(r.png, r.info));
    height = int(png_get_image_height(r.png, r.info));
    const int channels = png_get_channels(r.png, r.info);
    png_bytepp rows = png_get_rows(r.png, r.info);
    rgba.assign(size_t(width) * height, 0);
    for (int y = 0; y < height; y++)
        for (int x = 0; x < width; x++) {
            const png_bytep px = rows[y] + size_t(x) * channels;
            const uint32_t a = channels == 4 ? px[3] : 255;
            // Packed as 0xRRGGBBAA, not the 0xRRGGBB of Palette: opaque red is 0xFF0000FF.
            rgba[size_t(y) * width + x] = uint32_t(px[0]) << 24 | uint32_t(px[1]) << 16 | uint32_t(px[2]) << 8 | a;
        }
    return true;
}

}  // namespace tilmak::unpack

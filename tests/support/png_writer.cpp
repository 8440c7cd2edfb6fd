/*
 * Makes PNG files in memory with libpng. MakePNG and MakePNG16 pack samples into rows laid out as
 * in the file, and Write passes those rows to libpng, whose output Append collects in a vector.
 * IndexedPNG and ColourPNG turn a Picture into samples and options and go through MakePNG, while
 * AdapterColours and DistinctPalette supply palettes as RGB triples.
 */
#include "support/png_writer.h"

#include <png.h>

#include <algorithm>
#include <stdexcept>

#include "platform/display.h"

namespace tilmak::test {
namespace {

// libpng calls this repeatedly with pieces of the file; the io pointer is the vector given to
// png_set_write_fn.
void Append(png_structp png, png_bytep data, png_size_t n) {
    auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + n);
}
// Given a null flush function, libpng may fall back to its own, which takes the io pointer for a
// FILE.
void NoFlush(png_structp) {}

int Channels(PngKind k) {
    switch (k) {
        case PngKind::GreyAlpha: return 2;
        case PngKind::RGB: return 3;
        case PngKind::RGBA: return 4;
        default: return 1;
    }
}

int ColourType(PngKind k) {
    switch (k) {
        case PngKind::Indexed: return PNG_COLOR_TYPE_PALETTE;
        case PngKind::Grey: return PNG_COLOR_TYPE_GRAY;
        case PngKind::GreyAlpha: return PNG_COLOR_TYPE_GRAY_ALPHA;
        case PngKind::RGB: return PNG_COLOR_TYPE_RGB;
        default: return PNG_COLOR_TYPE_RGBA;
    }
}

// Rows already packed as the file holds them.
std::vector<uint8_t> Write(int w, int h, std::vector<std::vector<uint8_t>>& rows, const PngOptions& opt) {
    std::vector<uint8_t> out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        throw std::runtime_error("png_writer: libpng refused the image");
    }
    png_set_write_fn(png, &out, Append, NoFlush);
    png_set_IHDR(png, info, png_uint_32(w), png_uint_32(h), opt.bitDepth, ColourType(opt.kind),
                 opt.interlace ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    std::vector<png_color> plte;
    // Takes whole triples only; one or two bytes left at the end are ignored.
    for (size_t i = 0; i + 2 < opt.palette.size(); i += 3)
        plte.push_back({opt.palette[i], opt.palette[i + 1], opt.palette[i + 2]});
    if (!plte.empty()) png_set_PLTE(png, info, plte.data(), int(plte.size()));
    if (!opt.trns.empty())
        png_set_tRNS(png, info, const_cast<png_bytep>(opt.trns.data()), int(opt.trns.size()), nullptr);
    std::vector<png_bytep> pointers;
    // libpng gets pointers, not copies, so the rows must stay alive and unmoved until
    // png_write_png returns.
    for (auto& r : rows) pointers.push_back(r.data());
    png_set_rows(png, info, pointers.data());
    // With no transform the row bytes are taken as they stand, so packing and byte order must
    // already be those of the file.
    png_write_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

}  // namespace

std::vector<uint8_t> MakePNG(int w, int h, const std::vector<uint8_t>& samples, const PngOptions& opt) {
    const int c = Channels(opt.kind);
    std::vector<std::vector<uint8_t>> rows(static_cast<size_t>(h));
    for (int y = 0; y < h; y++) {
        std::vector<uint8_t>& row = rows[size_t(y)];
        // Rounds up to whole bytes: three 4-bit samples need 12 bits, so 2 bytes.
        row.assign((size_t(w) * c * opt.bitDepth + 7) / 8, 0);
        for (int i = 0; i < w * c; i++) {
            // Too few samples make at() throw; extra ones are ignored.
            const uint8_t v = samples.at(size_t(y) * w * c + i);
            const int bit = i * opt.bitDepth;
            // The first sample goes into the high bits: at depth 4, sample 0 shifts by 4 and
            // sample 1 by 0. A sample must fit its depth, or its upper bits run into the neighbour
            // on its left. Depths above 8 belong to MakePNG16.
            row[size_t(bit / 8)] |= uint8_t(v << (8 - opt.bitDepth - bit % 8));
        }
    }
    return Write(w, h, rows, opt);
}

std::vector<uint8_t> MakePNG16(int w, int h, const std::vector<uint16_t>& samples16, const PngOptions& opt) {
    const int c = Channels(opt.kind);
    std::vector<std::vector<uint8_t>> rows(static_cast<size_t>(h));
    for (int y = 0; y < h; y++)
        for (int i = 0; i < w * c; i++) {
            const uint16_t v = samples16.at(size_t(y) * w * c + i);
            // PNG stores 16-bit samples high byte first, so 0x1234 becomes 12 34.
            rows[size_t(y)].insert(rows[size_t(y)].end(), {uint8_t(v >> 8), uint8_t(v)});
        }
    PngOptions o = opt;
    // Overrides whatever depth the caller set, as the rows above hold two bytes per sample.
    o.bitDepth = 16;
    return Write(w, h, rows, o);
}

std::vector<uint8_t> AdapterColours(int planes) {
    // Any plane count other than 2 gives the 16 EGA colours.
    const uint32_t* colours = planes == 2 ? pc::cgaPalette : pc::egaPalette;
    std::vector<uint8_t> rgb;
    for (int i = 0; i < (planes == 2 ? 4 : 16); i++)
        rgb.insert(rgb.end(), {uint8_t(colours[i] >> 16), uint8_t(colours[i] >> 8), uint8_t(colours[i])});
    return rgb;
}

std::vector<uint8_t> DistinctPalette() {
    std::vector<uint8_t> p;
    // Red alone tells the entries apart, and red never equals green, so swapping those two always
    // shows. Blue wraps at 256: entry 7 is 7, 248, 3.
    for (int i = 0; i < 256; i++) p.insert(p.end(), {uint8_t(i), uint8_t(255 - i), uint8_t(i * 37)});
    return p;
}

std::vector<uint8_t> IndexedPNG(const Picture& pic, int bitDepth) {
    PngOptions opt;
    opt.bitDepth = bitDepth;
    opt.palette = pic.palette;
    if (opt.palette.empty())
        for (int i = 0; i < (1 << bitDepth); i++) opt.palette.insert(opt.palette.end(), 3, uint8_t(i * 255 / ((1 << bitDepth) - 1)));
    // A PNG palette may not hold more colours than the depth can number, so at depth 4 it is cut
    // to 48 bytes; a shorter one stays short.
    opt.palette.resize(std::min(opt.palette.size(), size_t(3) << bitDepth));
    return MakePNG(pic.width, pic.height, pic.pixels, opt);
}

std::vector<uint8_t> ColourPNG(const Picture& pic, const std::vector<uint8_t>& palette,
                               const std::vector<uint8_t>* alpha) {
    PngOptions opt;
    opt.kind = alpha ? PngKind::RGBA : PngKind::RGB;
    std::vector<uint8_t> s;
    for (size_t i = 0; i < pic.pixels.size(); i++) {
        // Colours come from the palette argument, not from pic.palette; colour 5 starts at byte
        // 15.
        const uint8_t* rgb = &palette.at(size_t(pic.pixels[i]) * 3);
        s.insert(s.end(), rgb, rgb + 3);
        // Alpha is looked up by pixel position, not by colour number, so equal colours can differ
        // in opacity.
        if (alpha) s.push_back(alpha->at(i));
    }
    return MakePNG(pic.width, pic.height, s, opt);
}

}  // namespace tilmak::test

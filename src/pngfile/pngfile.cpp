#include "pngfile/pngfile.h"

#include <png.h>

#include <cstdio>
#include <filesystem>
#include <vector>

namespace tilmak::pngfile {

namespace {

struct PngWrite {
    png_structp png = nullptr;
    png_infop info = nullptr;
    ~PngWrite() { png_destroy_write_struct(&png, &info); }
};

// libpng reports an error by a jump back to the setjmp here, past every frame
// in between: only plain values may live in this function after it, so no
// destructor is ever skipped. The row pointers belong to the caller.
bool WriteRows(FILE* f, png_uint_32 w, png_uint_32 h, int colourType, png_bytepp rows,
               const png_color* palette = nullptr, int colours = 0) {
    PngWrite pw;
    pw.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (pw.png) pw.info = png_create_info_struct(pw.png);
    if (!pw.png || !pw.info) return false;
    if (setjmp(png_jmpbuf(pw.png))) return false;
    png_init_io(pw.png, f);
    png_set_IHDR(pw.png, pw.info, w, h, 8, colourType, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    if (palette) png_set_PLTE(pw.png, pw.info, palette, colours);
    png_set_rows(pw.png, pw.info, rows);
    png_write_png(pw.png, pw.info, PNG_TRANSFORM_IDENTITY, nullptr);
    return true;
}

}  // namespace

namespace {

// palette: nullptr for RGB(A) pixels, else the colours of 1-byte pixels.
bool WriteFile(const std::string& path, int width, int height, bool alpha, const uint8_t* pixels,
               const std::vector<png_color>* palette, std::string& why) {
    if (width <= 0 || height <= 0) {
        why = "has no pixels";
        return false;
    }
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) {
        why = "cannot be created";
        return false;
    }
    const size_t stride = size_t(width) * (palette ? 1 : alpha ? 4 : 3);
    std::vector<png_bytep> rows(static_cast<size_t>(height));
    for (size_t y = 0; y < rows.size(); y++) rows[y] = const_cast<png_bytep>(pixels + y * stride);
    const int type = palette ? PNG_COLOR_TYPE_PALETTE : alpha ? PNG_COLOR_TYPE_RGBA : PNG_COLOR_TYPE_RGB;
    bool ok = WriteRows(f, png_uint_32(width), png_uint_32(height), type, rows.data(),
                        palette ? palette->data() : nullptr, palette ? int(palette->size()) : 0);
    // The last bytes reach the disk only here: a full disk may show first now.
    ok = std::fclose(f) == 0 && ok;
    if (!ok) {
        // Only a file of our own is removed; a device or pipe stays as it was.
        std::error_code ec;
        if (std::filesystem::is_regular_file(path, ec)) std::filesystem::remove(path, ec);
        why = "could not be written";
    }
    return ok;
}

}  // namespace

bool WritePngFile(const std::string& path, int width, int height, bool alpha, const uint8_t* pixels,
                  std::string& why) {
    return WriteFile(path, width, height, alpha, pixels, nullptr, why);
}

bool WriteIndexedPngFile(const std::string& path, int width, int height, const std::vector<uint8_t>& palette,
                         const uint8_t* pixels, std::string& why) {
    const size_t n = palette.size() / 3;
    if (n == 0 || n > 256) {
        why = "has no palette of 1 to 256 colours";
        return false;
    }
    std::vector<png_color> colours(n);
    for (size_t i = 0; i < n; i++) colours[i] = {palette[3 * i], palette[3 * i + 1], palette[3 * i + 2]};
    return WriteFile(path, width, height, false, pixels, &colours, why);
}

}  // namespace tilmak::pngfile

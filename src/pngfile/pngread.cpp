#include "pngfile/pngread.h"

#include <png.h>

#include <cstdio>
#include <cstring>
#include <new>

namespace tilmak::pngfile {

namespace {

struct Source {
    const uint8_t* data;
    size_t size;
    size_t at;
    std::string message;   // libpng's error text
};

void ReadBytes(png_structp png, png_bytep out, png_size_t n) {
    auto* s = static_cast<Source*>(png_get_io_ptr(png));
    if (n > s->size - s->at) png_error(png, "the file ends inside its data");
    std::memcpy(out, s->data + s->at, n);
    s->at += n;
}

void OnError(png_structp png, png_const_charp text) {
    static_cast<Source*>(png_get_error_ptr(png))->message = text ? text : "cannot be decoded";
    png_longjmp(png, 1);
}

// Damaged ancillary chunks are skipped without a word: they carry nothing read here.
void OnWarning(png_structp, png_const_charp) {}

struct PngRead {
    png_structp png = nullptr;
    png_infop info = nullptr;
    ~PngRead() { png_destroy_read_struct(&png, &info, nullptr); }
};

// The rows as the transforms leave them: 1 byte a pixel for palettes, 4 or
// 8 (16-bit) for colour. Filled by Decode.
struct Layout {
    png_uint_32 width = 0, height = 0;
    int colourType = 0, bitDepth = 0;
    size_t rowBytes = 0;
    bool trns = false;
};

// libpng reports an error by a jump back to a setjmp, past every frame in
// between: Header and Decode hold only plain values after theirs, so no
// destructor is skipped. The buffers belong to the caller.
bool Header(PngRead& r, Source& src, Layout& l) {
    if (setjmp(png_jmpbuf(r.png))) return false;
    png_set_read_fn(r.png, &src, ReadBytes);
    png_read_info(r.png, r.info);
    int interlace = 0;
    png_get_IHDR(r.png, r.info, &l.width, &l.height, &l.bitDepth, &l.colourType, &interlace, nullptr, nullptr);
    l.trns = png_get_valid(r.png, r.info, PNG_INFO_tRNS) != 0;
    if (l.colourType == PNG_COLOR_TYPE_PALETTE) {
        png_set_packing(r.png);   // 1, 2 and 4-bit indices a byte each
    } else {
        png_set_expand(r.png);    // grey below 8 bits to 8, tRNS to alpha
        png_set_gray_to_rgb(r.png);
        png_set_add_alpha(r.png, l.bitDepth == 16 ? 0xFFFF : 0xFF, PNG_FILLER_AFTER);
    }
    png_set_interlace_handling(r.png);
    png_read_update_info(r.png, r.info);
    l.rowBytes = png_get_rowbytes(r.png, r.info);
    return true;
}

bool Decode(PngRead& r, png_bytepp rows) {
    if (setjmp(png_jmpbuf(r.png))) return false;
    png_read_image(r.png, rows);
    png_read_end(r.png, nullptr);
    return true;
}

}  // namespace

bool ReadPng(const uint8_t* data, size_t size, uint64_t maxBytes, PngImage& image, std::string& why) {
    image = PngImage{};
    if (!IsPng(data, size)) {
        why = "does not begin with the PNG signature";
        return false;
    }
    // libpng calls a header without pixels only "Invalid IHDR data".
    if (size >= 24 && std::memcmp(data + 12, "IHDR", 4) == 0) {
        auto be32 = [](const uint8_t* p) {
            return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
        };
        const uint32_t w = be32(data + 16), h = be32(data + 20);
        if (w == 0 || h == 0) {
            why = "has a size of " + std::to_string(w) + "x" + std::to_string(h) +
                  " in its IHDR chunk, an image without pixels";
            return false;
        }
    }
    Source src{data, size, 0, {}};
    PngRead r;
    r.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &src, OnError, OnWarning);
    if (r.png) r.info = png_create_info_struct(r.png);
    if (!r.png || !r.info) {
        why = "cannot be decoded: out of memory";
        return false;
    }
    Layout l;
    auto failed = [&] {
        why = "cannot be decoded: " + src.message;
        return false;
    };
    if (!Header(r, src, l)) return failed();
    const uint64_t total = uint64_t(l.rowBytes) * l.height;
    if (l.width == 0 || l.height == 0 || total > maxBytes) {
        why = "is " + std::to_string(l.width) + " by " + std::to_string(l.height) + " pixels, too large to load";
        return false;
    }
    std::vector<uint8_t> raw;
    try {
        raw.assign(size_t(total), 0);
    } catch (const std::bad_alloc&) {
        why = "is too large to load";
        return false;
    }
    std::vector<png_bytep> rows(l.height);
    for (size_t y = 0; y < rows.size(); y++) rows[y] = raw.data() + y * l.rowBytes;
    if (!Decode(r, rows.data())) return failed();

    image.width = l.width;
    image.height = l.height;
    image.bitDepth = l.bitDepth;
    image.indexed = l.colourType == PNG_COLOR_TYPE_PALETTE;
    image.alpha = (l.colourType & PNG_COLOR_MASK_ALPHA) != 0 || l.trns;
    png_colorp plte = nullptr;
    int entries = 0;
    if (png_get_PLTE(r.png, r.info, &plte, &entries) && plte)
        for (int i = 0; i < entries; i++)
            image.palette.insert(image.palette.end(), {plte[i].red, plte[i].green, plte[i].blue});

    const size_t n = size_t(l.width) * l.height;
    if (image.indexed) {
        image.pixels = std::move(raw);
        if (l.trns) {
            png_bytep trans = nullptr;
            int count = 0;
            png_get_tRNS(r.png, r.info, &trans, &count, nullptr);
            image.opacity.assign(n, 0xFF);
            for (size_t i = 0; i < n; i++)
                if (image.pixels[i] < count && trans) image.opacity[i] = trans[image.pixels[i]];
        }
        return true;
    }
    if (l.bitDepth != 16) {
        image.pixels = std::move(raw);
        return true;
    }
    // Big-endian 16-bit samples: only v * 257 (both bytes alike) is a colour of 8 bits.
    image.pixels.resize(n * 4);
    for (size_t i = 0; i < n * 4; i++) {
        const uint8_t hi = raw[2 * i], lo = raw[2 * i + 1];
        if (hi != lo) {
            const size_t px = i / 4;
            char sample[8];
            std::snprintf(sample, sizeof sample, "%02X%02X", hi, lo);
            why = std::string("has the 16-bit sample ") + sample + " at " + std::to_string(px % l.width) + "," +
                  std::to_string(px / l.width) + ", which no 8-bit colour holds: save it with 8 bits a sample";
            image = PngImage{};
            return false;
        }
        image.pixels[i] = hi;
    }
    return true;
}

}  // namespace tilmak::pngfile

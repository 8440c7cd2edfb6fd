// Conversion of a screen file's body into the target adapter's layout:
// CGA packed 2-bit pixels, EGA plane images, VGA one byte per pixel.
#include <array>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "screen/lbmload.h"

namespace tilmak {
namespace {

uint8_t unpacked[ROWBUFSIZE];    // one decoded row
uint8_t unpacked1[ROWBUFSIZE];   // one row of 8-plane pixels

[[noreturn]] void ShortBody() { ScreenError(" ends before its last row!"); }

// The source of the next row: decoded into the row buffer, or in place.
const uint8_t* NextRow(const uint8_t*& buffer, const uint8_t* end, int compress, uint32_t bpwidth, int planes) {
    if (compress == 1) {
        buffer = Decompress(buffer, end, unpacked, bpwidth, planes);
        if (!buffer) ShortBody();
        return unpacked;
    }
    if (uint64_t(end - buffer) < uint64_t(bpwidth) * uint32_t(planes)) ShortBody();
    const uint8_t* row = buffer;
    buffer += bpwidth * uint32_t(planes);
    return row;
}

// kInterleave[b] holds bit i of b at bit 2i: a CGA pixel takes plane 0's
// bit low and plane 1's bit high.
constexpr auto MakeInterleave() {
    std::array<uint16_t, 256> t{};
    for (int b = 0; b < 256; b++)
        for (int i = 0; i < 8; i++)
            if (b & (1 << i)) t[size_t(b)] = uint16_t(t[size_t(b)] | 1 << (2 * i));
    return t;
}
constexpr std::array<uint16_t, 256> kInterleave = MakeInterleave();

}  // namespace

void Do_CGA_Screen(const uint8_t* buffer, const uint8_t* end, int compress, int planes, uint16_t width,
                   uint16_t height, uint8_t* scrnmem) {
    CheckRows(compress, planes, width);
    uint32_t bpwidth = PaddedWidth(width) / 8;
    uint32_t rowlen = PlaneRowBytes(width);
    for (uint32_t y = 0; y < height; y++) {
        const uint8_t* src = NextRow(buffer, end, compress, rowlen, planes);
        const uint8_t* b1 = src;            // plane 0
        const uint8_t* b2 = src + rowlen;   // plane 1
        uint8_t* dest = scrnmem + y * uint32_t(planes) * bpwidth;
        // High byte first; the last byte column keeps only the pixels of the width.
        auto put = [&dest](uint8_t p0, uint8_t p1) {
            const uint16_t v = uint16_t(kInterleave[p0] | kInterleave[p1] << 1);
            *dest++ = uint8_t(v >> 8);
            *dest++ = uint8_t(v);
        };
        uint32_t k = 0;
        for (; k + 1 < bpwidth; k++) put(b1[k], b2[k]);
        if (k < bpwidth) put(b1[k] & LastByteMask(width), b2[k] & LastByteMask(width));
    }
}

void Do_EGA_Screen(const uint8_t* buffer, const uint8_t* end, int compress, int planes, uint16_t width,
                   uint16_t height, uint8_t* scrnmem) {
    CheckRows(compress, planes, width);
    uint32_t bpwidth = PaddedWidth(width) / 8;
    uint32_t rowlen = PlaneRowBytes(width);
    uint32_t size = bpwidth * height;
    for (uint32_t y = 0; y < height; y++) {
        const uint8_t* src = NextRow(buffer, end, compress, rowlen, planes);
        uint32_t dest = y * bpwidth;
        for (uint32_t p = 0; p < 4; p++) {
            std::memcpy(scrnmem + p * size + dest, src + p * rowlen, bpwidth);
            if (bpwidth) scrnmem[p * size + dest + bpwidth - 1] &= LastByteMask(width);
        }
    }
}

// kSpread[b] holds bit 0 of byte k set where bit 0x80 >> k of b is set.
constexpr auto MakeSpread() {
    std::array<uint64_t, 256> t{};
    for (int b = 0; b < 256; b++)
        for (int k = 0; k < 8; k++)
            if (b & (0x80 >> k)) t[size_t(b)] |= uint64_t(1) << (8 * k);
    return t;
}
constexpr std::array<uint64_t, 256> kSpread = MakeSpread();

namespace {

#if defined(__SSE2__)
// Sixteen byte columns at a time: the eight plane bytes of each column are
// gathered into one half of a vector, whose byte sign bits, taken eight
// times with a shift between, are the pixels from the left. Returns the
// columns done; the rest go byte by byte.
uint32_t PlanarColumns(const uint8_t* src, uint32_t rowlen, uint32_t columns, uint8_t* pixels) {
    uint32_t c = 0;
    for (; c + 16 <= columns; c += 16) {
        __m128i p[8];
        for (int k = 0; k < 8; k++)
            p[k] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + uint32_t(k) * rowlen + c));
        __m128i a[8], b[8], v[8];
        for (int k = 0; k < 4; k++) {   // planes 2k, 2k+1 byte by byte
            a[2 * k] = _mm_unpacklo_epi8(p[2 * k], p[2 * k + 1]);
            a[2 * k + 1] = _mm_unpackhi_epi8(p[2 * k], p[2 * k + 1]);
        }
        for (int h = 0; h < 2; h++) {   // planes 4h .. 4h+3 per column
            b[4 * h] = _mm_unpacklo_epi16(a[4 * h], a[4 * h + 2]);
            b[4 * h + 1] = _mm_unpackhi_epi16(a[4 * h], a[4 * h + 2]);
            b[4 * h + 2] = _mm_unpacklo_epi16(a[4 * h + 1], a[4 * h + 3]);
            b[4 * h + 3] = _mm_unpackhi_epi16(a[4 * h + 1], a[4 * h + 3]);
        }
        for (int k = 0; k < 4; k++) {   // all eight planes of columns 4k .. 4k+3, two a vector
            v[2 * k] = _mm_unpacklo_epi32(b[k], b[4 + k]);
            v[2 * k + 1] = _mm_unpackhi_epi32(b[k], b[4 + k]);
        }
        for (int j = 0; j < 8; j++) {
            __m128i x = v[j], m = _mm_setzero_si128();
            m = _mm_insert_epi16(m, _mm_movemask_epi8(x), 0), x = _mm_add_epi8(x, x);
            m = _mm_insert_epi16(m, _mm_movemask_epi8(x), 1), x = _mm_add_epi8(x, x);
            m = _mm_insert_epi16(m, _mm_movemask_epi8(x), 2), x = _mm_add_epi8(x, x);
            m = _mm_insert_epi16(m, _mm_movemask_epi8(x), 3), x = _mm_add_epi8(x, x);
            m = _mm_insert_epi16(m, _mm_movemask_epi8(x), 4), x = _mm_add_epi8(x, x);
            m = _mm_insert_epi16(m, _mm_movemask_epi8(x), 5), x = _mm_add_epi8(x, x);
            m = _mm_insert_epi16(m, _mm_movemask_epi8(x), 6), x = _mm_add_epi8(x, x);
            m = _mm_insert_epi16(m, _mm_movemask_epi8(x), 7);
            // Word k holds pixel k of both columns: the low bytes are the first column's.
            const __m128i lo = _mm_and_si128(m, _mm_set1_epi16(0xFF));
            const __m128i hi = _mm_srli_epi16(m, 8);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(pixels + (c + 2 * uint32_t(j)) * 8), _mm_packus_epi16(lo, hi));
        }
    }
    return c;
}
#else
uint32_t PlanarColumns(const uint8_t*, uint32_t, uint32_t, uint8_t*) { return 0; }
#endif

}  // namespace

void Do_MCGA_Screen(const uint8_t* buffer, const uint8_t* end, int compress, uint16_t width, uint16_t height,
                    uint8_t* scrnmem) {
    CheckRows(compress, 8, width);
    bool ilbm = std::strcmp(typestr, "ILBM") == 0;
    // A planar row is 8 plane rows; the pixel step takes as many bytes of
    // each as the width needs (40 for the usual 320).
    uint32_t rowlen = PlaneRowBytes(width);
    uint32_t srclen = ilbm ? 8 * rowlen : PbmRowBytes(width);
    const uint32_t padded = PaddedWidth(width);
    uint8_t* dest = scrnmem;
    for (uint32_t y = 0; y < height; y++) {
        const uint8_t* src = NextRow(buffer, end, compress, srclen, 1);
        if (ilbm) {
            std::memset(unpacked1, 0, padded);
            // Bit k of a plane byte (from the left) becomes bit p of pixel
            // c * 8 + k: the eight pixels of a byte column are built at once.
            uint32_t c = PlanarColumns(src, rowlen, padded / 8, unpacked1);
            for (; c < padded / 8; c++) {
                uint64_t px = 0;
                for (int p = 0; p < 8; p++) px |= kSpread[src[p * rowlen + c]] << p;
                for (int k = 0; k < 8; k++) unpacked1[c * 8 + k] = uint8_t(px >> (8 * k));
            }
            std::memcpy(dest, unpacked1, width);
        } else {
            std::memcpy(dest, src, width);
        }
        std::memset(dest + width, 0, padded - width);
        dest += padded;
    }
}

}  // namespace tilmak

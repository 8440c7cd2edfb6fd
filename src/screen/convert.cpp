// Conversion of a screen file's body into the target adapter's layout:
// CGA packed 2-bit pixels, EGA plane images, VGA one byte per pixel.
#include <array>
#include <cstring>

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
        for (uint32_t k = 0; k < bpwidth; k++) {
            const uint8_t keep = k + 1 == bpwidth ? LastByteMask(width) : 0xFF;
            uint16_t v = 0;
            for (int i = 0; i < 8; i++) {
                if (b1[k] & keep & (1 << i)) v |= uint16_t(1 << (2 * i));
                if (b2[k] & keep & (1 << i)) v |= uint16_t(1 << (2 * i + 1));
            }
            *dest++ = uint8_t(v >> 8);
            *dest++ = uint8_t(v);
        }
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
            for (uint32_t c = 0; c < padded / 8; c++) {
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

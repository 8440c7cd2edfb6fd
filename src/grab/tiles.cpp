// Tile pages: the fixed grids of the twelve tile types, the sparse corner
// mark, the Sparse table and the -BIT arrays of the masked tiles.
#include <climits>
#include <cstdlib>
#include <string>

#include "core/location.h"
#include "core/settings.h"
#include "core/state.h"
#include "core/stop.h"
#include "grab/grabbers.h"
#include "grab/itemscan.h"
#include "grab/munge.h"
#include "grab/primitives.h"
#include "huffman/huffman.h"
#include "store/databuffer.h"

namespace tilmak {

namespace {

struct TileKind {
    int16_t d, hw, xadd, yadd, xmult, ymult, althsize, gridhsize, fullwidth, maxamount, fullscreen;
};

// Indexed by grab type - TILE8TYPE.
constexpr TileKind tilekinds[12] = {
    {2, 8, 16, 16, 16, 16, 36, 19, 0, 228, 432},   // TILE8
    {2, 8, 16, 16, 8, 8, 36, 19, 1, 756, 756},     // ALT8
    {3, 8, 16, 16, 16, 16, 36, 19, 0, 228, 432},   // TILE8M
    {3, 8, 16, 16, 8, 8, 36, 19, 1, 756, 756},     // ALT8M
    {4, 16, 16, 16, 24, 24, 18, 12, 0, 96, 144},   // TILE16
    {4, 16, 24, 0, 16, 16, 18, 12, 1, 216, 216},   // ALT16
    {5, 16, 16, 16, 24, 24, 18, 12, 0, 96, 144},   // TILE16M
    {5, 16, 24, 0, 16, 16, 18, 12, 1, 216, 216},   // ALT16M
    {6, 32, 16, 16, 40, 40, 9, 7, 0, 28, 36},      // TILE32
    {6, 32, 24, 0, 32, 32, 9, 7, 1, 54, 54},       // ALT32
    {7, 32, 16, 16, 40, 40, 9, 7, 0, 28, 36},      // TILE32M
    {7, 32, 24, 0, 32, 32, 9, 7, 1, 54, 54},       // ALT32M
};

// The temporary file of each data index ("typestr" of the grabber).
constexpr char tiletypestr[8][10] = {"FONT",   "FONTM",   "TILE8",  "TILE8M",
                                     "TILE16", "TILE16M", "TILE32", "TILE32M"};

// A number as the C library's long conversion reads it on a 16-bit system
// (32-bit long, saturating), kept in 16 bits.
int16_t ReadNumber(const char* text) {
    long long v = std::strtoll(text, nullptr, 10);
    if (v > INT32_MAX) v = INT32_MAX;
    if (v < INT32_MIN) v = INT32_MIN;
    return int16_t(uint16_t(uint32_t(int32_t(v)) & 0xFFFF));
}

// The bit array and counter of a masked kind, or none: TILE8M has one only
// with -T8, unmasked kinds never.
struct BitArray {
    std::vector<uint8_t>* bits;
    uint16_t* counter;
    const char* name;
};

BitArray BitArrayOf(int16_t d) {
    switch (d) {
    case 3: return cmpt8 ? BitArray{&T8bit, &T8whichbit, "T8"} : BitArray{nullptr, nullptr, ""};
    case 5: return BitArray{&T16bit, &T16whichbit, "T16"};
    case 7: return BitArray{&T32bit, &T32whichbit, "T32"};
    default: return BitArray{nullptr, nullptr, ""};
    }
}

}  // namespace

void GrabTile(grabtype t) {
    if (t < TILE8TYPE || t > ALT32MTYPE) return;
    const TileKind& kind = tilekinds[t - TILE8TYPE];
    const int16_t d = kind.d;
    const bool masked = (d & 1) != 0;

    int16_t n = ReadNumber(string + 4);
    if (n > kind.maxamount)
        errout(("ERROR: You can't grab more than " + std::to_string(kind.maxamount) + " TILE8s on a page!")
                   .c_str());
    // A negative count would lower num: refused.
    if (n < 0) errout("ERROR: You can't grab a negative number of tiles!");
    if (n == 0) n = kind.fullscreen;
    if (n % kind.althsize) n = int16_t(n + kind.althsize - n % kind.althsize);

    // Room in the tables, checked before anything of the grab is stored.
    const uint32_t first = Data[d].num;
    if (first + uint32_t(n) > totalobjects ||
        uint64_t(d) * totalobjects + first + uint32_t(n) > Sparse.size())
        errout(("ERROR: The SPARSE table has no room for " + std::to_string(first + uint32_t(n)) + " " +
                tiletypestr[d] + " tiles! Raise -NUM= above " + std::to_string(totalobjects) + ".")
                   .c_str());
    BitArray bits = masked && bit ? BitArrayOf(d) : BitArray{nullptr, nullptr, ""};
    if (bits.bits && uint32_t(*bits.counter) + uint32_t(n) > bits.bits->size() * 8)
        errout(("ERROR: The " + std::string(bits.name) + " bit array can't hold more than " +
                std::to_string(bits.bits->size() * 8) + " masked tiles!")
                   .c_str());
    CheckMaskScreen();
    // The grid is laid out for a 320x200 page; a smaller screen must not be
    // read past its end.
    const int ppb = PixelsPerByte(format);
    const int usableWidth = (CurrentLBM.width / ppb) * ppb;
    for (int k = 0; k < n; k++) {
        int c = k % kind.althsize, r = k / kind.althsize;
        if (!kind.fullwidth && c >= kind.gridhsize) continue;
        int x = c * kind.xmult + kind.xadd, y = r * kind.ymult + kind.yadd;
        if (x + kind.hw > usableWidth || y + kind.hw > CurrentLBM.height) {
            SetItem("slot " + std::to_string(k), x, y, kind.hw, kind.hw);
            errout(("ERROR: Slot " + std::to_string(k) + " of this " + typelist[t] +
                    " grab lies outside the screen!")
                       .c_str());
        }
    }

    const uint16_t unmaskedLen = Data[d - (masked ? 1 : 0)].graphlen[gmode];
    const uint16_t len = Data[d].graphlen[gmode];
    for (int k = 0; k < n; k++) {
        int16_t c = int16_t(k % kind.althsize), r = int16_t(k / kind.althsize);
        int16_t x = int16_t(c * kind.xmult + kind.xadd), y = int16_t(r * kind.ymult + kind.yadd);
        int16_t sparse = (!kind.fullwidth && c >= kind.gridhsize) ? 1 : CheckSparse(x, y);
        if (!sparse && !masked) {
            DoGrab(x, y, kind.hw, kind.hw, uint32_t(offset));
            DoBlit(x, y, kind.hw, kind.hw);
            if (munge && size_t(offset) + size_t(kind.hw) * kind.hw <= databuffer.size())
                VL_MungePic(databuffer.data() + offset, uint16_t(kind.hw), uint16_t(kind.hw));
            offset += len;
        } else if (!sparse) {
            DoMGrab(x, y, kind.hw, kind.hw, uint32_t(offset), 0, t);
            if (bits.bits && setbit) {
                // The primitive has set the bit and dropped the mask.
                DoBlit(x, y, kind.hw, kind.hw);
                offset += unmaskedLen;
            } else {
                DoMBlit(x, y, kind.hw, kind.hw, 0, 0);
                offset += len;
            }
        }
        // Every masked slot takes a bit position, so bit numbers stay tile numbers.
        if (bits.counter) (*bits.counter)++;
        Sparse[size_t(d) * totalobjects + first + k] = uint8_t(sparse);
        CheckBuffer();
    }
    CountBytes(databuffer.data(), uint32_t(offset));
    AddDataToFile(tiletypestr[d]);
    Data[d].num = uint16_t(Data[d].num + n);
}

int16_t CheckSparse(int16_t x, int16_t y) {
    const int32_t w = CurrentLBM.width;
    auto at = [](int64_t i) -> uint8_t {
        return (i >= 0 && uint64_t(i) < lbmscreen.size()) ? lbmscreen[size_t(i)] : 0;
    };
    switch (format) {
    case 'C': {
        // Pixel x in colour 3 down the left, four pixels of 3 along the top.
        const int32_t stride = w / 4;
        if (at(int64_t(y) * stride + x / 4) != 0xFF) return 0;
        for (int r = 1; r < 8; r++)
            if (at(int64_t(y + r) * stride + x / 4) != 0xC0) return 0;
        return 1;
    }
    case 'E': {
        // Colour 15 along the top and down the left, colour 0 inside.
        const int32_t stride = w / 8;
        const int64_t plane = int64_t(stride) * CurrentLBM.height;
        for (int p = 0; p < 4; p++) {
            if (at(p * plane + int64_t(y) * stride + x / 8) != 0xFF) return 0;
            for (int r = 1; r < 8; r++)
                if (at(p * plane + int64_t(y + r) * stride + x / 8) != 0x80) return 0;
        }
        return 1;
    }
    case 'V': {
        // Only the low four bits of the mark's pixels count.
        for (int i = 0; i < 8; i++)
            if ((at(int64_t(y) * w + x + i) & 0x0F) != 0x0F) return 0;
        for (int r = 1; r < 8; r++)
            if ((at(int64_t(y + r) * w + x) & 0x0F) != 0x0F) return 0;
        return 1;
    }
    default: return 0;
    }
}

}  // namespace tilmak

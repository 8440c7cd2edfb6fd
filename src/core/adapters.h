// The three display adapters as one table: every fact that differs between
// CGA, EGA and VGA only as a number or a word is a column here. Header-only,
// so tilmak-unpack reads the same rows.
#pragma once
#include <cstdint>

#include "core/types.h"

namespace tilmak {

struct AdapterStruct {
    char letter;          // `format`: the option letter and the first letter of the output names
    graphtype gmode;      // its `gmode`, the column of `graphlen`
    const char* name;     // "EGA"
    const char* article;  // "an": "isn't an EGA screen"
    int16_t planes;       // bit planes of its screens, and the depth videomode takes
    int16_t pixelsPerByte;  // pixels of one byte column of its layout
    int16_t blocks;       // blocks an item's pixels are stored in: EGA's four planes, one after the other
    int16_t columns;      // byte columns of the 320-pixel display
    int16_t mode;         // BIOS video mode of its graphics
    int16_t colours;
};

// Indexed by graphtype; SGA has no row (it only names graphlen's fourth column).
inline constexpr AdapterStruct adapters[3] = {
    {'C', CGA, "CGA", "a", 2, 4, 1, 80, 0x04, 4},
    {'E', EGA, "EGA", "an", 4, 8, 4, 40, 0x0D, 16},
    {'V', VGA, "VGA", "a", 8, 1, 1, 320, 0x13, 256},
};

// The row of an adapter letter; none for any other letter.
constexpr const AdapterStruct* FindAdapter(char letter) {
    for (const AdapterStruct& a : adapters)
        if (a.letter == letter) return &a;
    return nullptr;
}

// Pixels one byte holds in the adapter's layout, the same in its converted
// screens, its items and its display: 'C' 4, 'E' 8 (in each plane), 'V' 1;
// any other letter reads as VGA.
constexpr int PixelsPerByte(char letter) {
    const AdapterStruct* a = FindAdapter(letter);
    return a ? a->pixelsPerByte : 1;
}

// Bytes of an item of `cols` byte columns and `rows` rows in the adapter's
// layout; a masked item has its mask block in front.
constexpr uint64_t ItemBytes(const AdapterStruct& a, uint64_t cols, uint64_t rows, bool masked) {
    return cols * rows * uint64_t(a.blocks + (masked ? 1 : 0));
}

}  // namespace tilmak

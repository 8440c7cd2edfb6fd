// Types shared by every subsystem.
#pragma once
#include <cstdint>

namespace tilmak {

enum grabtype : int16_t {
    FONTTYPE = 0, FONTMTYPE, TILE8TYPE, ALT8TYPE, TILE8MTYPE, ALT8MTYPE,
    TILE16TYPE, ALT16TYPE, TILE16MTYPE, ALT16MTYPE, TILE32TYPE, ALT32TYPE,
    TILE32MTYPE, ALT32MTYPE, PICTYPE, PICMTYPE, SPRITETYPE
};

enum graphtype : int16_t { CGA = 0, EGA = 1, VGA = 2, SGA = 3 };

// One data kind's share of the run (its constant item sizes, graphlen, are a
// column of datakinds in core/kinds.h).
struct DataStruct {
    uint16_t num;          // items grabbed
    int32_t offset;        // tmp file length while grabbing; first chunk number later
};

struct LBMtype {
    int16_t width, height, planes;
};

struct PicStruct {
    uint16_t width, height;
};

struct SprStruct {
    int16_t width, height, orgx, orgy, xl, yl, xh, yh, shifts;
};

struct OptStruct {
    uint16_t y, height;
};

struct huffnode {
    uint16_t bit0, bit1;
};

// The information file record: 23 16-bit fields, written little-endian.
struct InfoStruct {
    uint16_t fields[23];
};

}  // namespace tilmak

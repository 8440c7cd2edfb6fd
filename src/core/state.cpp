// Start values of the shared run state.
#include "core/state.h"

#include <cstring>

namespace tilmak {

namespace {

// Nothing grabbed; the item sizes of the tile kinds.
void ResetData() {
    static const uint16_t graphlen[11][4] = {
        {0, 0, 0, 0},      {0, 0, 0, 0},       {16, 32, 64, 0},     {32, 40, 128, 0},
        {64, 128, 256, 0}, {128, 160, 512, 0}, {256, 512, 1024, 0}, {512, 640, 2048, 0},
        {0, 0, 0, 0},      {0, 0, 0, 0},       {0, 0, 0, 0}};
    for (int i = 0; i < 11; i++) {
        Data[i].num = 0;
        for (int k = 0; k < 4; k++) Data[i].graphlen[k] = graphlen[i][k];
        Data[i].offset = 0;
    }
}

}  // namespace

void ResetState() {
    std::memset(string, 0, sizeof string);
    begin = 0;
    std::memset(ext, 0, sizeof ext);
    type = FONTTYPE;
    SkipToStart = 0;
    frac = 1;
    shifts = 4;
    lumpactive = whichchunk = 0;
    std::memset(ChunkType, 0, sizeof ChunkType);
    std::memset(ChunkStart, 0, sizeof ChunkStart);
    std::memset(ChunkEnd, 0, sizeof ChunkEnd);
    NumMisc = 0;
    std::memset(picname, 0, sizeof picname);
    ResetData();
    std::vector<uint8_t>().swap(lbmscreen);
    std::vector<uint8_t>().swap(maskscreen);
    CurrentLBM = LBMtype{};
    screenfile = ScreenFile{};
    maskfile = ScreenFile{};
}

}  // namespace tilmak

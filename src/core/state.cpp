// Start values of the shared run state.
#include "core/state.h"

#include <cstring>

namespace tilmak {

// Leaves currentlen and oldlen alone, though they are declared in the same header: the output
// stage resets those.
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
    for (DataStruct& d : Data) d = DataStruct{};
    // An empty vector means that no screen is loaded; the swap also frees the pixels of the last
    // one.
    std::vector<uint8_t>().swap(lbmscreen);
    std::vector<uint8_t>().swap(maskscreen);
    CurrentLBM = LBMtype{};
    screenfile = ScreenFile{};
    maskfile = ScreenFile{};
}

}  // namespace tilmak

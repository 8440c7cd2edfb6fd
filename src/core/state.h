// The run state that several layers read: the script's current line and
// section, the lumps and external files, the item counts, the loaded screens
// and the lengths of the output stage.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "core/types.h"

namespace tilmak {

inline char string[80];       // the current script line
inline int16_t begin = 0;
inline char ext[10];          // extension from BEGIN
inline constexpr int MAXEXT = 4;  // characters of it the output names hold
inline grabtype type = FONTTYPE;
inline int16_t SkipToStart = 0;
inline int16_t frac = 1;
inline int16_t shifts = 4;
inline int16_t lumpactive = 0;
inline int16_t whichchunk = 0;
inline int16_t ChunkType[100];
inline int16_t ChunkStart[100];
inline int16_t ChunkEnd[100];
inline uint8_t NumMisc = 0;
inline char picname[64];

inline constexpr int16_t newtype[17] = {0, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6, 7, 7, 8, 9, 10};
inline constexpr char typelist[17][10] = {
    "FONT",   "FONTM",   "TILE8",  "TILE8",  "TILE8M",  "TILE8M", "TILE16", "TILE16", "TILE16M",
    "TILE16M", "TILE32", "TILE32", "TILE32M", "TILE32M", "PIC",    "PICM",   "SPRITE"};

inline DataStruct Data[11];

// The converted screens; empty when none is loaded.
inline std::vector<uint8_t> lbmscreen;
inline std::vector<uint8_t> maskscreen;
inline LBMtype CurrentLBM;

// The screen and the mask screen of the last LOAD, each with its completed
// file name (empty when not loaded). CurrentLBM is whichever was read last;
// these tell the two apart, for the checks that compare them.
struct ScreenFile {
    LBMtype lbm{};
    std::string name;
};
inline ScreenFile screenfile, maskfile;

// Everything above back to its start-up state.
void ResetState();

// The output stage's lengths, here because every cprintf shows them on the
// status screen as they grow; the output stage resets them (ResetOutput).
inline int32_t currentlen = 0;           // bytes written to the graphics file
inline int32_t oldlen = 0;               // uncompressed bytes of the item chunks

}  // namespace tilmak

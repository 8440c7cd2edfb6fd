// The run state that several layers read: the script's current line and
// section, the lumps and external files, the item counts, the loaded screens
// and the lengths of the output stage.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "core/kinds.h"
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

// Grab type -> data kind.
inline constexpr datakind newtype[17] = {
    FONTDATA,    FONTMDATA,   TILE8DATA,   TILE8DATA,   TILE8MDATA,  TILE8MDATA, TILE16DATA, TILE16DATA, TILE16MDATA,
    TILE16MDATA, TILE32DATA,  TILE32DATA,  TILE32MDATA, TILE32MDATA, PICDATA,    PICMDATA,   SPRITEDATA};
// The name a grab type shows, typelist[type]: the word of its data kind (an
// ALT type shows its TILE twin's).
struct TypeList {
    constexpr const char* operator[](int t) const { return datakinds[newtype[t]].word; }
};
inline constexpr TypeList typelist{};
// The word of a section as the script names it: an ALT section's own word,
// not its TILE twin's (ALT16, where typelist says TILE16).
inline std::string SectionWord(grabtype t) {
    std::string word = typelist[t];
    const bool alt = t == ALT8TYPE || t == ALT8MTYPE || t == ALT16TYPE || t == ALT16MTYPE || t == ALT32TYPE ||
                     t == ALT32MTYPE;
    return alt ? word.replace(0, 4, "ALT") : word;
}

inline DataStruct Data[NUMKINDS];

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

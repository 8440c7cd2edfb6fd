// The script interpreter and its state.
#pragma once
#include <cstdint>
#include <cstdio>

#include "common/types.h"

namespace tilmak {

inline char string[80];       // the current script line
inline int16_t begin = 0;
inline char ext[10];          // extension from BEGIN
inline constexpr int MAXEXT = 4;  // characters of it the output names hold
inline grabtype type = FONTTYPE;
inline int16_t end = 0;
inline int16_t gotstr = 0;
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
void ResetData();  // start values of Data (the graphlen table)

inline FILE* scriptfile = nullptr;

// A number of the script or the command line, read as the DOS long
// conversion reads it (blanks, a sign, digits up to the first non-digit,
// saturating at 32 bits); callers keep it in 16 bits.
int32_t ScriptNumber(const char* text);

// Reads the next line into string as the DOS program read it: at most 79
// bytes, up to and with the line feed; a lone LF is taken as CR LF. False
// at the end of the file.
bool ReadScriptLine();

// The interpreter's state back to its start (closes the script file).
void ResetScript();

void FindType(const char* word);
void LoadKeyword(const char* name, int16_t grabbed);
[[noreturn]] void RunScript();  // the interpreter loop; ends only through FinishUp or a stop

}  // namespace tilmak

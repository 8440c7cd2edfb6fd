// The grab buffer, the temporary files and the file block routines.
#pragma once
#include <cstdint>
#include <vector>

namespace tilmak {

inline std::vector<uint8_t> databuffer;  // bufmax bytes, allocated at start-up
inline int32_t offset = 0;               // fill level of databuffer

void CheckBuffer();
void FlushData();
void AddDataToFile(const char* name);    // "TILE16" -> TILE16.TMP
void SaveFile(const char* filename, const uint8_t* buffer, int32_t size, int32_t offset);
int32_t LoadFile(const char* filename, uint8_t* buffer, int32_t offset, int32_t size);
int32_t filelen(const char* filename);
void DeleteTmpFiles();

// The eleven temporary files, by data index.
inline constexpr const char* tmpnames[11] = {"FONT.TMP",    "FONTM.TMP",  "TILE8.TMP",  "TILE8M.TMP",
                                            "TILE16.TMP",  "TILE16M.TMP", "TILE32.TMP", "TILE32M.TMP",
                                            "PIC.TMP",     "PICM.TMP",   "SPRITE.TMP"};

}  // namespace tilmak

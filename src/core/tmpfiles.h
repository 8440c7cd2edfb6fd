// The eleven temporary files of the grab. The store writes and reads them;
// their names and their removal are here, where the stop path and
// tilmak-unpack reach them.
#pragma once

namespace tilmak {

// By data index.
inline constexpr const char* tmpnames[11] = {"FONT.TMP",    "FONTM.TMP",  "TILE8.TMP",  "TILE8M.TMP",
                                            "TILE16.TMP",  "TILE16M.TMP", "TILE32.TMP", "TILE32M.TMP",
                                            "PIC.TMP",     "PICM.TMP",   "SPRITE.TMP"};

// Another run holds the folder (the folder lock, store/commit.h, finds it
// out): the files in it are that run's.
inline bool folderTaken = false;

// Deletes the eleven, unless the folder is taken.
void DeleteTmpFiles();

}  // namespace tilmak

// The small project the build-tool tests run on: a script in the folder,
// screens in art/ and a data file in data/, named in lower case on disk as
// today's systems save them, so the names found on disk differ from the
// script's.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "support/scratchdir.h"

namespace tilmak::test {

// A screen of EGA colours that differs with each seed.
std::vector<uint8_t> Screen(uint32_t seed);

inline const std::string kScript =
    "BEGIN BLD\r\nEXTERN LEVEL,DATA\\LEVEL.BIN\r\nSTART PIC\r\nLOAD ART\\TITLE\r\nGRAB 0,0,8,8,TITLE\r\n"
    "START TILE16M\r\nLOAD ART\\TILES\r\nGRAB 4\r\nEND\r\n";
// The same with an error at line 5 (a picture off the screen).
inline const std::string kBrokenScript =
    "BEGIN BLD\r\nEXTERN LEVEL,DATA\\LEVEL.BIN\r\nSTART PIC\r\nLOAD ART\\TITLE\r\nGRAB 38,0,8,8,TITLE\r\n"
    "START TILE16M\r\nLOAD ART\\TILES\r\nGRAB 4\r\nEND\r\n";
inline const std::vector<std::string> kPackage = {"EGAGRAPH.BLD", "EGAHEAD.BLD", "EGADICT.BLD", "GFXINFOE.BLD",
                                                  "GFXE_BLD.H",   "GFXE_BLD.EQU", "BLDEHEAD.OBJ", "BLDEDICT.OBJ"};
// What the script reads, as found on disk, in the order it reads them.
inline const std::vector<std::string> kInputs = {"T.SCR", "data/level.bin", "art/titlee.lbm", "art/tilese.lbm",
                                                 "art/tilesme.lbm"};

void WriteProject(const TempDir& dir);

// The folder as the program sees it: the absolute path with no link in it.
std::string RealPath(const TempDir& dir);

}  // namespace tilmak::test

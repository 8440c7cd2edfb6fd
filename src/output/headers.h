// The .H and .EQU header sources and the object modules.
#pragma once
#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

namespace tilmak {

void CreateHeaders();
void CreateOBJs();

enum segtype : int16_t { DATA = 0, CODE = 1, FARDATA = 2 };

// One object module from a file: 0 written, -1 the input cannot be opened,
// -2 it is longer than 65,536 bytes, -3 its module would not fit the 64 KB
// work area or its length the 16-bit segment length (nothing is written).
// While the package is staged it reads and writes the staged files
// (store/commit.h); the module keeps the input's own name.
int16_t Wrenlet(const char* filename, const char* destfilename, const char* publicname, segtype whichseg,
                const char* farname);

// The module Wrenlet writes for len bytes of data; empty when it would not fit.
std::vector<uint8_t> BuildModule(const std::string& modname, const uint8_t* data, uint32_t len,
                                 const std::string& publicname, segtype whichseg, const std::string& farname);
constexpr uint32_t OBJWORKAREA = 65536;

// The pieces of the header sources, for tests: the file names for the run's
// adapter and extension, and the time text of a moment ("Tue Dec 01 09:05:03 1992\n").
std::string HeaderSourceName(const char* suffix);  // ".H" or ".EQU"
std::string TimeText(const std::tm& t);
// The time the header sources carry: SOURCE_DATE_EPOCH's when it is set (in
// UTC, so two runs on the same inputs give the same files), else now's in
// local time. A value that is no count of seconds is warned about.
std::string RunTimeText(const char* sourceDateEpoch, std::time_t now);

}  // namespace tilmak

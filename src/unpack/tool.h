// The commands of tilmak-unpack: list, verify and export.
#pragma once
#include <ostream>
#include <string>
#include <vector>

#include "unpack/image.h"
#include "unpack/package.h"

namespace tilmak::unpack {

// Runs one command line (without the program name); returns the exit status:
// 0 when the package was read (and, for verify, every check held), 1 for a
// damaged package or a failed export, 2 for a bad command line.
int UnpackMain(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

// The listing of a read package, one line per chunk and the totals per kind.
void ListPackage(const Package& p, std::ostream& out);

// One line per chunk on out: number, offset, coded and decoded bytes, flags;
// with a file name, the decoded bytes of every chunk in order into it. False
// when the file cannot be written.
bool ListChunks(const Package& p, const std::string& dataFile, std::ostream& out);

// Items of a VGA package built with -X back in linear order (in place).
void UnmungeItems(Package& p);

// Compares the decoded items with the .TMP files of a run made with -L in dir;
// adds a fault for every difference. The package must be decoded and
// unmunged already.
void CompareTmp(Package& p, const std::string& dir);

// Writes the PNG files, the external data and manifest.json into dir.
bool ExportPackage(const Package& p, const std::string& dir, const Palette& pal, std::ostream& err);

}  // namespace tilmak::unpack

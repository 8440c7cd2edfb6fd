// Screens read ahead: while a section is grabbed, a helper thread reads and
// decodes the files of the next LOAD. LoadLBM takes such a decode only for
// the same name and the very bytes it has just read itself, so a file
// changed in between is decoded anew; a fault the decode found becomes the
// stop there, at that LOAD, as if the file had been read then.
#pragma once
#include <string>
#include <vector>

#include "screen/lbmload.h"

namespace tilmak {

// Starts reading and decoding the files (names as LoadLBM is given them),
// after dropping whatever was read ahead before: one LOAD's files at most.
void ReadAhead(std::vector<std::string> names);
// Waits for the thread; true, with the decode in *out, when it decoded the
// file name (completed) from exactly these bytes.
bool TakeReadAhead(const std::string& name, const std::vector<uint8_t>& bytes, DecodedScreen* out);
// Waits for the thread and drops what it read.
void EndReadAhead();

}  // namespace tilmak

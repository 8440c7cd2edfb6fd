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
// True, with the decode in *out, when the thread has decoded the file name
// (completed) from exactly these bytes. It is never waited for: a file not
// yet decoded is the caller's to decode, and the thread's decode is dropped.
bool TakeReadAhead(const std::string& name, const std::vector<uint8_t>& bytes, DecodedScreen* out);
// Tests: waits until the thread has decoded all it was given.
void WaitForReadAhead();
// Drops what was read ahead and ends the thread.
void EndReadAhead();

}  // namespace tilmak

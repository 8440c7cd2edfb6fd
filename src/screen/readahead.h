// Screens read ahead: while a section is grabbed, a helper thread reads and
// decodes the files of the next LOADs. LoadLBM takes such a decode only for
// the same name and a file unchanged since: the same path, device, inode,
// size, mode and times, last changed well before the read (else the very
// bytes it reads itself), so a file changed in between is decoded anew; a
// fault the decode found becomes the stop there, at that LOAD, as if the
// file had been read then.
#pragma once
#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

#include "screen/lbmload.h"

namespace tilmak {

// Has the files (names as LoadLBM is given them, in the order of their
// LOADs) read and decoded; whatever was read ahead of other names is dropped.
void ReadAhead(std::vector<std::string> names);
// True, with the decode in *out, when the thread has decoded the file name
// (completed) from exactly these bytes. It is never waited for: a file not
// yet decoded is the caller's to decode, and the thread's decode is dropped.
bool TakeReadAhead(const std::string& name, const std::vector<uint8_t>& bytes, DecodedScreen* out);
// The same without the bytes: true when the file at host is, by its status,
// the one decoded, and no change since its read can have gone unseen in its
// times. False leaves the decode for TakeReadAhead.
bool TakeUnchanged(const std::string& name, const std::string& host, DecodedScreen* out);
// How coarse the file system's times may be, as far as one shows: the
// largest power of ten, up to a second, that its nanoseconds are a multiple
// of (a time of whole seconds may come from one of 2-second times).
int64_t TimeGranularity(const struct timespec& t);
// A file whose status changed less than its timestamps' granularity twice
// plus this before its read may have been changed again within the same
// timestamp, unseen: TakeUnchanged leaves it to the bytes. The slack covers
// the kernel's coarse clock, which lags by up to a tick.
inline constexpr int64_t RACYSLACK = 50'000'000;
inline int64_t racySlack = RACYSLACK;   // tests set it lower
// Tests: waits until the thread has decoded all it was given (or as much as
// it holds at once).
void WaitForReadAhead();
// Drops what was read ahead and ends the thread.
void EndReadAhead();

}  // namespace tilmak

// The grab buffer, the temporary files and the file block routines.
#pragma once
#include <string>
#include <cstdint>
#include <functional>
#include <vector>

#include "core/kinds.h"

namespace tilmak {

inline std::vector<uint8_t> databuffer;  // bufmax bytes, allocated at start-up
inline int32_t offset = 0;               // fill level of databuffer

// The grab buffer is full: the run ends on its own, the .TMP files kept.
[[noreturn]] void BufferTooSmall();
void CheckBuffer();
void FlushData();
void AddDataToFile(const char* name);    // "TILE16" -> TILE16.TMP
// The grab buffer counted for the dictionary (as kind k's bytes) and
// appended to name.TMP.
void CountAndAddData(datakind k, const char* name);

// With a writer thread the counting and appending of a buffer that fills up
// inside a grab (CheckBuffer) run beside the main thread, one block at a time
// (a copy in one spare buffer); every other flush, where something is shown
// at once, is appended by the main thread and only counted beside it. What
// an append comes to is settled before anything more is shown or stopped
// (pc::beforeShowing), at the next flush, and by SettleAppend: a failed
// append stops the run with its message, located at the line of its flush,
// with nothing shown since. The counts are the thread's until SettleAppend.
void UseWriterThread(bool on);
void SettleAppend();
// Waits for the block in hand, its outcome dropped, and ends the thread.
void EndWriterThread();

// The bytes each kind's .TMP file received, by value: once the dictionary is
// built they give a section's coded size without reading the file again.
inline uint32_t kindcounts[NUMKINDS][256];
// CountBytes for bytes going to data index k's .TMP file, kept per kind too.
void CountForKind(datakind k, const uint8_t* data, uint32_t length);

// Files that cannot be opened, created, positioned, written or read stop the
// run through errout with the file's name and the system's reason. Only a
// file that does not exist reads as length 0 (LoadFile, filelen). Names to
// read are DOS names (pc::HostPath), except the eleven temporary files;
// names to write are used as given.
void SaveFile(const char* filename, const uint8_t* buffer, int32_t size, int32_t offset);
int32_t LoadFile(const char* filename, uint8_t* buffer, int32_t offset, int32_t size);
// A file to write created anew and empty, opened for writing: a file or a
// link of that name is removed first and the file made exclusively, so
// nothing is written through a link; a device or a FIFO is written in
// place, never removed. The descriptor, or the errno negated.
int OpenNew(const std::string& name);
// All of bytes written to fd; 0, or the errno of the write that failed
// (ENOSPC for one that wrote nothing).
int WriteFully(int fd, const std::string& bytes);
int32_t filelen(const char* filename);
// The whole file read with one open: room gets its length (0 when it does
// not exist, and then reads nothing) and gives the buffer for it, or stops.
int32_t LoadWholeFile(const char* filename, const std::function<uint8_t*(int32_t length)>& room);
// The eleven temporary files and their removal: core/tmpfiles.h.
// Each stays open for its appends until CloseTmpAppends, which the run calls
// before it waits for the user (who may change the files meanwhile) and
// before they are removed, and before the output stage reads them; an append
// in hand is finished first. checked: a failed close stops the run
// ("Couldn't close ...!"), as a failed append does.
void CloseTmpAppends(bool checked = true);

// A file read front to back, as the output stage reads a .TMP file: opened
// once, small reads served from one reused window, large ones read straight
// into the caller's buffer. OpenReader returns the file's length (0 when it
// does not exist); ReadAt copies length bytes at pos into dest and is false
// when the file ends before them. Opening another file closes the last one.
int32_t OpenReader(const char* filename);
bool ReadAt(int32_t pos, int32_t length, uint8_t* dest);
void CloseReader();
const char* ReaderFile();   // the file open, "" when none

// Tests: when 0 or more, the free bytes SaveFile sees instead of asking the
// file system.
inline int64_t testfreespace = -1;

// Start-up state: empty buffer, not yet allocated; the folder not locked.
void ResetStore();

}  // namespace tilmak

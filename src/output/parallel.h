// Chunks coded side by side once the dictionary is known. Only the coding
// runs on other threads; the main thread fetches the items, prints, and
// writes the chunks in their order, so the console and the file are what a
// run on one thread gives.
#pragma once
#include <cstddef>
#include <cstdint>

#include "huffman/huffman.h"

namespace tilmak {

struct ChunkJob {
    const uint8_t* source = nullptr;
    uint32_t length = 0;
    bool prefix = false;     // the 4-byte length before the coded bytes
    bool skip = false;       // no chunk (a sparse tile): nothing coded
    uint8_t* out = nullptr;  // room bytes, ChunkRoom(length) or fewer
    size_t room = 0;
    // Results: the coded bytes without prefix, a bound that is over limit
    // only when the one WriteChunk checks is (that one is worked out when a
    // quicker one is over), the coder's refusal.
    uint32_t coded = 0;
    uint64_t bound = 0;
    bool failed = false;
    HuffError error{HuffError::NoCode};
};

// Room a job's out needs: prefix, the longest codes, the coder's 4 bytes.
inline size_t ChunkRoom(uint32_t length) { return 4 + size_t(length) * 3 + 8; }

// Codes every job, on RunThreads() threads (this one among them). Bounds over
// limit are worked out exactly, so a chunk that may not fit is known.
void CodeChunks(ChunkJob* jobs, size_t count, uint64_t limit);
// The same in two steps, so this thread can do other work meanwhile:
// StartChunks hands the jobs to the helper threads and returns at once,
// FinishChunks codes what they have not taken and returns when every job is
// done (on one thread all are coded there). One set of jobs at a time.
void StartChunks(ChunkJob* jobs, size_t count, uint64_t limit);
void FinishChunks();

// The helper threads are ended (they start again when needed).
void StopCodingThreads();

}  // namespace tilmak

// The output stage: numbering, coding and writing every output file.
#pragma once
#include <cstdint>
#include <functional>
#include <vector>

#include "core/kinds.h"
#include "output/parallel.h"

namespace tilmak {

// currentlen and oldlen: core/state.h, where the status screen follows them.
inline int32_t constlen = 0, constcomp = 0;   // totals of the section being written
inline std::vector<int32_t> fileoffs;    // offset of every chunk; -1 = sparse tile
inline uint16_t start = 0;               // special chunks; first font chunk number
inline uint16_t numall = 0;              // chunks
inline uint16_t allsparse = 0;           // sparse tiles of per-tile sections
inline char grname[14];                  // graphics file
inline char headname[14];                // header file, for the object modules
inline int16_t vtab = 0;                 // window row of the first count line

// Longest BEGIN extension the file names can hold ("?GAHEAD." + 4 = 12).
// Most chunks a 4-byte header can describe: (numall + 1) * 4 within 16 bits.
inline constexpr int MAX4OFFS = 16382;
// A 3-byte entry reaches 16 MB less one byte.
inline constexpr int32_t MAX3OFFS = 0xFFFFFF;

[[noreturn]] void FinishUp();
void SetupFinish();
void CreateOffsets();
void CompressData();
void CreateGraphFiles();
void UpdateWindow();   // the five totals on the status screen

// Sections (tilesets.cpp, chunks.cpp).
void CompressSpecial();
void CompressFonts();
void CompressPics();
void CompressSprites();
void CompressMisc();
void Compress8();
void Compress16();
void Compress32();

// The section protocol, shared by the section writers.
void NextCountLine();                            // "\n\r": the next kind's line
void SectionText(int column, const char* text);  // at a column of this kind's line
void SectionMarker();                            // "!ZK!" at currentlen
void SectionCounter(int i);                      // i+1 at column 44
void SectionTotals();                            // "Compressed %lu to %lu."
// Cache for data index k when a driver has room: nitems chunks, with or
// without the 4-byte prefix. Prints the cache line and sets startlen.
void SectionCache(datakind k, int32_t nitems, bool prefix);
void SectionUncache();                           // FreeXMSbuffs for the section
void EscTest();                                  // Esc waiting: "Aborted!"
// Item bytes at pos of data index k's .TMP file (or its cache) into dest,
// which has room for length + 1; false when the file no longer has them.
bool ItemAt(datakind k, int32_t pos, int32_t length, uint8_t* dest);
// The same into the work buffer; a file that lost them stops the run.
void FetchItem(datakind k, int32_t pos, int32_t length);
// Codes length bytes (from the work buffer, or a table) into a chunk at currentlen (with
// the length prefix when prefix); returns the coded bytes without prefix.
uint32_t WriteChunk(const uint8_t* source, int32_t length, bool prefix, const char* kind);
// The chunk of a coded job at currentlen, with the stops WriteChunk makes.
uint32_t PutChunk(ChunkJob& job, const char* kind);
// Bytes for the graphics file at currentlen, buffered; FlushOut writes them
// (SectionTotals does, and so does the cache before it takes a section).
void AppendOut(const uint8_t* data, int32_t length);
void FlushOut();

// The chunks 0 to num - 1 of a section, in batches coded side by side.
// gather(from) fills a batch with the chunks from item from on (BatchRoom
// gives room for an item's bytes, nullptr when the batch is full; BatchAdd
// takes them as the next chunk; BatchSkip adds one with no
// bytes, a sparse tile) and returns the item after its last one. It ends the batch before an
// item that would stop the run: put(i, nullptr) then makes that item alone,
// with its stops. put(i, job) writes item i from its coded job, in order.
void CodeSection(int num, const std::function<int(int)>& gather, const std::function<void(int, ChunkJob*)>& put);
bool BatchFull();
uint8_t* BatchRoom(int32_t length);
void BatchAdd(const uint8_t* source, int32_t length, bool prefix);
void BatchSkip();
// Bytes HuffCompressHuge can return for these bytes, at most.
uint32_t CodedBound(const uint8_t* data, uint32_t length);

// Chunk number of the first external data chunk: the one after the last
// kind's chunks (from CreateOffsets on).
int32_t ExternStart();

// Start-up state of the output stage.
void ResetOutput();

// The special chunk 0 to 5 (PicTable, PicmTable, SpriteTable, T8bit, T16bit,
// T32bit): whether the run has it, and its bytes as they are counted and coded.
bool SpecialPresent(int which);
std::vector<uint8_t> SpecialBytes(int which);

}  // namespace tilmak

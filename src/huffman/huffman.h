// Byte counting, the Huffman tree and code, the coders and the decoder.
// Nothing here prints or stops: what they refuse is thrown as a HuffError,
// which the caller turns into its message.
#pragma once
#include <cstdint>

#include "core/types.h"

namespace tilmak {

struct HuffError {
    enum Code {
        NoCode,          // a byte to code has none; value: the first such byte
        CodeTooLong,     // a counted byte lies deeper than 24 levels
        LastNotANode,    // the tree building ended on a leaf
        HeadNot254,      // the tree's head is not node 254
        DictionaryCorrupt,  // a child points outside the table
    };
    Code code;
    int value = -1;   // NoCode: the byte, or -1 when none was found again
};

inline uint32_t counts[256];
inline huffnode nodearray[256];   // 0..254 internal nodes, 254 the head; 255 stays {0, 0}
inline uint16_t huffbits[256];    // code length of each byte value, 0 = no code
inline uint32_t huffstring[256];  // code bits, first bit in bit 0
// The coder's table of byte pairs, indexed first byte | second byte << 8:
// both codes in the top bits, the first code's first bit lowest, and their
// total length in the low byte; NOCODEPAIR where either byte has no code.
// TraceCodes builds it; until then (huffpairsready false) the coder goes
// byte by byte.
constexpr uint64_t NOCODEPAIR = 63;
inline uint64_t huffpair[65536];
inline bool huffpairsready = false;

void CountBytes(const uint8_t* start, uint32_t length);
// The tree and codes from counts; throws CodeTooLong, LastNotANode, HeadNot254.
void Huffmanize();
// The codes of the tree in nodearray, from its head, and the pair table;
// throws CodeTooLong.
void TraceCodes();
// dest needs room for the coded bytes plus 4. A byte without a code throws NoCode.
uint32_t HuffCompressHuge(const uint8_t* source, uint32_t length, uint8_t* dest);
uint32_t HuffCompress(const uint8_t* source, uint32_t length, uint8_t* dest);

// The decoder. OptimizeNodes turns every node child (256..510) of entries
// 0..254 into a direct reference, 256 + the entry's byte position in the
// table; leaves stay. HuffExpand needs a table prepared this way and reads
// only the source bytes it needs. A child past the table throws
// DictionaryCorrupt.
void OptimizeNodes(huffnode* table);
void HuffExpand(const uint8_t* source, uint8_t* dest, uint32_t length, const huffnode* hufftable);

// For dictionaries and streams read back from files: a dictionary whose
// children all lie in 0..510, and a decode that never reads past sourcelen
// (returns the bytes decoded, less than length when the source ran out).
bool DictionaryValid(const huffnode* table);
uint32_t HuffExpandSafe(const uint8_t* source, uint32_t sourcelen, uint8_t* dest, uint32_t length,
                        const huffnode* hufftable);

// The table-driven decoder, for everything that expands chunks; the walk
// above stays as the reference it is tested against. One lookup of the next
// HUFFTABLEBITS bits gives up to three byte values; a code longer than the
// table is walked on bit by bit from the node the lookup reached. Long
// chunks are decoded as two halves side by side that meet in the middle.
constexpr int HUFFTABLEBITS = 12;
struct HuffDecoder {
    uint32_t entry[1 << HUFFTABLEBITS];   // bits used (0..5), values (6..7), the values or the node reached (8..)
    huffnode node[256];                   // the dictionary as read
};
// From a dictionary as it is written (children 0..510); a child past the
// table throws DictionaryCorrupt.
void MakeDecoder(const huffnode* dictionary, HuffDecoder& decoder);
// Decodes like HuffExpandSafe: never reads past sourcelen, and returns the
// bytes decoded, less than length when the source ran out.
uint32_t HuffDecode(const HuffDecoder& decoder, const uint8_t* source, uint32_t sourcelen, uint8_t* dest,
                    uint32_t length);

// Start-up state: counts and code tables cleared.
void ResetHuffman();

}  // namespace tilmak

// Byte counting, the Huffman tree and code, the coders and the decoder.
#pragma once
#include <cstdint>

#include "common/types.h"

namespace tilmak {

inline uint32_t counts[256];
inline huffnode nodearray[256];
inline uint16_t huffbits[256];
inline uint32_t huffstring[256];

void CountBytes(const uint8_t* start, uint32_t length);
void Huffmanize();
void TraceNode(uint16_t nodenum, uint16_t numbits, uint32_t bitstring);
// dest needs room for the coded bytes plus 4.
uint32_t HuffCompressHuge(const uint8_t* source, uint32_t length, uint8_t* dest);
uint32_t HuffCompress(const uint8_t* source, uint32_t length, uint8_t* dest);
void OptimizeNodes(huffnode* table);
void HuffExpand(const uint8_t* source, uint8_t* dest, uint32_t length, const huffnode* hufftable);

}  // namespace tilmak

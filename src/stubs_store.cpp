// Placeholders until the storage and coder modules land; their author deletes this file.
#include "huffman/huffman.h"
#include "store/databuffer.h"
namespace tilmak {
void CheckBuffer() {}
void FlushData() {}
void AddDataToFile(const char*) {}
void SaveFile(const char*, const uint8_t*, int32_t, int32_t) {}
int32_t LoadFile(const char*, uint8_t*, int32_t, int32_t) { return 0; }
int32_t filelen(const char*) { return 0; }
void DeleteTmpFiles() {}
void CountBytes(const uint8_t* s, uint32_t n) { for (uint32_t i = 0; i < n; i++) counts[s[i]]++; }
void Huffmanize() {}
void TraceNode(uint16_t, uint16_t, uint32_t) {}
uint32_t HuffCompressHuge(const uint8_t*, uint32_t, uint8_t*) { return 0; }
uint32_t HuffCompress(const uint8_t*, uint32_t, uint8_t*) { return 0; }
void OptimizeNodes(huffnode*) {}
void HuffExpand(const uint8_t*, uint8_t*, uint32_t, const huffnode*) {}
}  // namespace tilmak

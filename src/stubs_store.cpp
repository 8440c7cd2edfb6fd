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
}  // namespace tilmak

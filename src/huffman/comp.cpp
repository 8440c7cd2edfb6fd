// The fast coder for chunks under 60000 bytes.
#include "huffman/coder.h"
#include "huffman/huffman.h"

namespace tilmak {

// Counts the byte holding the last bits always, so a bit total that is a
// multiple of 8 reports one byte more (a 0): chunk lengths depend on it.
uint32_t HuffCompress(const uint8_t* source, uint32_t length, uint8_t* dest) {
    dest[0] = 0;
    const uint64_t bits = HuffCodeBits(source, length, dest);
    return static_cast<uint32_t>(bits / 8 + 1);
}

}  // namespace tilmak

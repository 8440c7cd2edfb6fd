// The coding loop shared by the fast and the large coder.
#pragma once
#include <bit>
#include <cstdint>
#include <cstring>

#include "huffman/huffman.h"

namespace tilmak {

[[noreturn]] void HuffNoCode(uint8_t value);

inline void Store32LE(uint8_t* at, uint32_t v) {
    if constexpr (std::endian::native != std::endian::little) v = __builtin_bswap32(v);
    std::memcpy(at, &v, 4);
}

// Codes length bytes into dest and returns the total number of bits. Each
// byte's code is shifted to the bit position and OR-ed into the four bytes at
// the current output byte; the current byte is kept in a register (its bits
// above the position are always 0, as are the three bytes after it), so the
// four bytes are written whole and never read back. A code is at most 24
// bits, so position plus code fits the 32 bits. Writes reach at most 3 bytes
// past the last byte that holds bits.
inline uint64_t HuffCodeBits(const uint8_t* source, uint32_t length, uint8_t* dest) {
    uint8_t* out = dest;
    uint32_t cur = 0;  // bits already in *out
    uint32_t p = 0;    // bit position in *out
    const uint8_t* end = source + length;
    for (const uint8_t* s = source; s != end; s++) {
        const uint8_t b = *s;
        const uint32_t n = huffbits[b];
        if (n == 0) [[unlikely]]
            HuffNoCode(b);
        const uint32_t w = cur | (huffstring[b] << p);
        Store32LE(out, w);
        p += n;
        out += p >> 3;
        cur = w >> (p & 24);  // p is at most 7 + 24
        p &= 7;
    }
    return static_cast<uint64_t>(out - dest) * 8 + p;
}

}  // namespace tilmak

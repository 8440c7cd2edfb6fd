// The coding loop shared by the fast and the large coder.
#pragma once
#include <cstdint>

#include "core/littleendian.h"
#include "huffman/huffman.h"

namespace tilmak {

[[noreturn]] void HuffNoCode(uint8_t value);

// Finds the first byte of the input that has no code and throws it (NoCode).
[[noreturn]] void HuffNoCodeIn(const uint8_t* source, uint32_t length);

// Codes length bytes into dest and returns the total number of bits. Each
// byte's code is shifted to the bit position and OR-ed into the four bytes at
// the current output byte; the current byte is kept in a register (its bits
// above the position are always 0, as are the three bytes after it), so the
// four bytes are written whole and never read back. A code is at most 24
// bits, so position plus code fits the 32 bits. Writes reach at most 3 bytes
// past the last byte that holds bits.
//
// Bytes go two at a time: both codes are placed in one 64-bit word at their
// bit positions from the current byte (7 + 2 * 24 bits at most), and the four
// bytes stored for each input byte are read out of that word. The carried
// state (position and pending bits) then advances once per pair: fewer
// operations per byte and a shorter chain from one byte to the next.
inline uint64_t HuffCodeBits(const uint8_t* source, uint32_t length, uint8_t* dest) {
    uint8_t* out = dest;
    uint64_t cur = 0;  // bits already in *out, below p
    uint32_t p = 0;    // bit position in *out
    const uint8_t* s = source;
    const uint8_t* const end = source + length;
    const uint8_t* const pairsend = source + (length & ~1u);
    for (; s != pairsend; s += 2) {
        const uint8_t b0 = s[0], b1 = s[1];
        const uint32_t n0 = huffbits[b0], n1 = huffbits[b1];
        if (n0 == 0 || n1 == 0) [[unlikely]]
            HuffNoCodeIn(source, length);
        const uint32_t p1 = p + n0;  // position of the second code, 0..31
        const uint64_t w0 = cur | (uint64_t(huffstring[b0]) << p);
        const uint64_t w = w0 | (uint64_t(huffstring[b1]) << p1);
        Put32LE(out, uint32_t(w0));
        Put32LE(out + (p1 >> 3), uint32_t(w >> (p1 & 24)));
        const uint32_t q = p1 + n1;  // 0..55
        out += q >> 3;
        cur = w >> (q & 56);
        p = q & 7;
    }
    if (s != end) {
        const uint8_t b = *s;
        const uint32_t n = huffbits[b];
        if (n == 0) [[unlikely]]
            HuffNoCodeIn(source, length);
        Put32LE(out, uint32_t(cur | (uint64_t(huffstring[b]) << p)));
        p += n;
        out += p >> 3;
        p &= 7;
    }
    return static_cast<uint64_t>(out - dest) * 8 + p;
}

}  // namespace tilmak

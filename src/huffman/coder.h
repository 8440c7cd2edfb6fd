// The coding loop shared by the fast and the large coder.
#pragma once
#include <cstdint>

#include "core/littleendian.h"
#include "huffman/huffman.h"

namespace tilmak {

[[noreturn]] void HuffNoCode(uint8_t value);

// Finds the first byte of the input that has no code and throws it (NoCode).
[[noreturn]] void HuffNoCodeIn(const uint8_t* source, uint32_t length);

// The coded stream is built in a 64-bit word whose top `count` bits are the
// bits not yet past the current output byte, the oldest lowest: a code
// enters at the top as the word shifts down by its length, so the stream
// comes out first bit in bit 0. The bits below those `count` are left over
// and never read. After every step the bits are stored whole at the current
// byte, right-aligned, and the pointer moves on past the full bytes; the
// current byte is rewritten by the next store, so nothing is read back.
struct CoderState {
    uint8_t* out;
    uint64_t acc;
    uint32_t count;  // 0..7 between steps
};

// One byte, from huffbits and huffstring; a byte without a code throws. At
// most 7 + 24 bits, so four bytes are stored, reaching at most 3 past the
// last byte that holds bits.
inline void HuffCodeOne(uint8_t b, const uint8_t* source, uint32_t length, CoderState& st) {
    const uint32_t n = huffbits[b];
    if (n == 0) [[unlikely]]
        HuffNoCodeIn(source, length);
    st.acc = (st.acc >> n) | (uint64_t(huffstring[b]) << (64 - n));
    st.count += n;
    Put32LE(st.out, uint32_t(st.acc >> (64 - st.count)));
    st.out += st.count >> 3;
    st.count &= 7;
}

// Four bytes a step, as two entries of the pair table, whose low byte is
// the length: a shift by an entry takes its low 6 bits (the mask the
// machine's shift applies anyway) and the sum only its low byte. The two
// pairs are joined in a word of their own, off the chain from one step to
// the next, and enter the stream at once. That holds while the pending bits
// and the four codes fit the 56 bits above the low byte (7 + 49); a longer
// step, or a byte without a code (a pair of length 63), goes one byte at a
// time.
//
// The 8-byte store stays within 3 bytes past the last byte that will hold
// bits while at least 33 bytes follow the step: with the step's own 4 bits
// at least 37 bits lie from the current byte on.
constexpr uint32_t QUADBITS = 49;
constexpr uint32_t QUADTAIL = 33;

// Codes length bytes into dest and returns the total number of bits.
inline uint64_t HuffCodeBits(const uint8_t* source, uint32_t length, uint8_t* dest) {
    CoderState st{dest, 0, 0};
    uint32_t i = 0;
    const uint64_t quadlength = huffpairsready ? length : 0;
    for (; uint64_t(i) + 4 + QUADTAIL <= quadlength; i += 4) {
        const uint8_t* s = source + i;
        const uint64_t e01 = huffpair[Get16LE(s)], e23 = huffpair[Get16LE(s + 2)];
        const uint32_t n = uint8_t(e01 + e23);
        if (n > QUADBITS) [[unlikely]] {
            for (int k = 0; k < 4; k++) HuffCodeOne(s[k], source, length, st);
            continue;
        }
        const uint64_t w = (e01 >> (e23 & 63)) | e23;
        st.acc = (st.acc >> n) | w;
        st.count += n;
        Put64LE(st.out, st.acc >> (64 - st.count));
        st.out += st.count >> 3;
        st.count &= 7;
    }
    for (; i < length; i++) HuffCodeOne(source[i], source, length, st);
    return static_cast<uint64_t>(st.out - dest) * 8 + st.count;
}

}  // namespace tilmak

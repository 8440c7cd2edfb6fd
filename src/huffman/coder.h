// The coding loop shared by the fast and the large coder.
#pragma once
#include <cstdint>

#include "core/littleendian.h"
#include "huffman/huffman.h"

namespace tilmak {

[[noreturn]] void HuffNoCode(uint8_t value);

// Finds the first byte of the input that has no code and throws it (NoCode).
[[noreturn]] void HuffNoCodeIn(const uint8_t* source, uint32_t length);

// Where the coded stream stands between two steps of the coder.
struct CoderState {
    uint8_t* out;
    uint64_t cur;  // bits already in *out, below p
    uint32_t p;    // bit position in *out
};

// One step of the coder: two bytes coded from st, which moves on; a byte
// without a code throws. Each byte's code is shifted to the bit position and OR-ed into the four bytes at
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
inline void HuffCodePair(const uint8_t* s, const uint8_t* source, uint32_t length, CoderState& st) {
    const uint8_t b0 = s[0], b1 = s[1];
    const uint32_t n0 = huffbits[b0], n1 = huffbits[b1];
    if (n0 == 0 || n1 == 0) [[unlikely]]
        HuffNoCodeIn(source, length);
    const uint32_t p1 = st.p + n0;  // position of the second code, 0..31
    const uint64_t w0 = st.cur | (uint64_t(huffstring[b0]) << st.p);
    const uint64_t w = w0 | (uint64_t(huffstring[b1]) << p1);
    Put32LE(st.out, uint32_t(w0));
    Put32LE(st.out + (p1 >> 3), uint32_t(w >> (p1 & 24)));
    const uint32_t q = p1 + n1;  // 0..55
    st.out += q >> 3;
    st.cur = w >> (q & 56);
    st.p = q & 7;
}

// Long inputs go four bytes a step, with one 8-byte store, while their codes
// are at most SHORTCODE bits (7 + 4 * 14 fit the 64 bits) and at least 64
// bytes are left: each of those takes at least one bit, so the store stays
// inside the bytes that will hold bits plus the 3 behind them. A step with a
// longer code, or a byte without one, goes through the pair loop instead.
constexpr uint32_t SHORTCODE = 14;
constexpr uint32_t QUADINPUT = 512;    // the table of short codes pays from here
constexpr uint32_t NOTSHORT = 1u << 31;

// Codes length bytes into dest and returns the total number of bits.
inline uint64_t HuffCodeBits(const uint8_t* source, uint32_t length, uint8_t* dest) {
    CoderState st{dest, 0, 0};
    const uint8_t* s = source;
    const uint8_t* const end = source + length;
    if (length >= QUADINPUT) {
        uint32_t code[256];
        uint8_t len[256];
        for (int v = 0; v < 256; v++) {
            const uint32_t n = huffbits[v];
            len[v] = uint8_t(n);
            code[v] = n != 0 && n <= SHORTCODE ? huffstring[v] : NOTSHORT;
        }
        for (const uint8_t* const last = end - 68; s < last; s += 4) {
            const uint32_t c0 = code[s[0]], c1 = code[s[1]], c2 = code[s[2]], c3 = code[s[3]];
            if ((c0 | c1 | c2 | c3) & NOTSHORT) [[unlikely]] {
                HuffCodePair(s, source, length, st);
                HuffCodePair(s + 2, source, length, st);
                continue;
            }
            const uint32_t l0 = len[s[0]], l1 = len[s[1]], l2 = len[s[2]], l3 = len[s[3]];
            const uint32_t p1 = st.p + l0, p2 = st.p + (l0 + l1), p3 = p2 + l2;
            const uint32_t q = st.p + ((l0 + l1) + (l2 + l3));  // 4..63
            const uint64_t w = st.cur | (uint64_t(c0) << st.p) | (uint64_t(c1) << p1) |
                               (uint64_t(c2) << p2) | (uint64_t(c3) << p3);
            Put64LE(st.out, w);
            st.out += q >> 3;
            st.cur = w >> (q & 56);
            st.p = q & 7;
        }
    }
    for (const uint8_t* const pairsend = s + ((end - s) & ~1); s != pairsend; s += 2)
        HuffCodePair(s, source, length, st);
    if (s != end) {
        const uint8_t b = *s;
        const uint32_t n = huffbits[b];
        if (n == 0) [[unlikely]]
            HuffNoCodeIn(source, length);
        Put32LE(st.out, uint32_t(st.cur | (uint64_t(huffstring[b]) << st.p)));
        st.p += n;
        st.out += st.p >> 3;
        st.p &= 7;
    }
    return static_cast<uint64_t>(st.out - dest) * 8 + st.p;
}

}  // namespace tilmak

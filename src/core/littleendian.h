// Little-endian words, the order of every multi-byte value in the files the
// program writes. Header only, so that the coder and tilmak-unpack use it
// without linking the rest of core.
#pragma once
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace tilmak {

// The low `bytes` bytes of v at p, lowest first (3 for the short chunk offsets).
inline void PutLE(uint8_t* p, uint32_t v, size_t bytes) {
    for (size_t i = 0; i < bytes; i++) p[i] = uint8_t(v >> (8 * i));
}

inline void Put16LE(uint8_t* p, uint16_t v) { PutLE(p, v, 2); }

// One store: the coder writes a word per code.
inline void Put32LE(uint8_t* p, uint32_t v) {
    if constexpr (std::endian::native != std::endian::little) v = __builtin_bswap32(v);
    std::memcpy(p, &v, 4);
}

inline void Put64LE(uint8_t* p, uint64_t v) {
    if constexpr (std::endian::native != std::endian::little) v = __builtin_bswap64(v);
    std::memcpy(p, &v, 8);
}

inline void Append16LE(std::vector<uint8_t>& to, uint16_t v) {
    to.push_back(uint8_t(v));
    to.push_back(uint8_t(v >> 8));
}

// The `bytes` bytes at p, lowest first, as a number.
inline uint32_t GetLE(const uint8_t* p, size_t bytes) {
    uint32_t v = 0;
    for (size_t i = bytes; i-- > 0;) v = (v << 8) | p[i];
    return v;
}

// One load: the decoder takes eight bytes of the stream at a time.
inline uint64_t Get64LE(const uint8_t* p) {
    uint64_t v;
    std::memcpy(&v, p, 8);
    if constexpr (std::endian::native != std::endian::little) v = __builtin_bswap64(v);
    return v;
}

inline uint16_t Get16LE(const uint8_t* p) { return uint16_t(GetLE(p, 2)); }
inline uint32_t Get32LE(const uint8_t* p) { return GetLE(p, 4); }

}  // namespace tilmak

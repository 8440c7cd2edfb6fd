// The one reader of the numbers of the script and the command line.
#pragma once
#include <cstdint>
#include <string_view>
#include <type_traits>

namespace tilmak {

// A number as the DOS C library's long conversion reads it from pos on:
// blanks skipped, an optional sign, decimal digits up to the first
// non-digit; no digits (or pos at or past the end, or npos) give 0. That
// long has 32 bits and saturates when the digits run over. The result is
// kept in the low bits of Kept: int16_t or uint16_t for the script's
// numbers and the counts of the command line, int32_t where the whole long
// goes into a later product.
template <class Kept>
Kept ReadNumber(std::string_view text, size_t pos = 0) {
    static_assert(std::is_integral_v<Kept> && sizeof(Kept) <= sizeof(int32_t));
    if (pos >= text.size()) return 0;
    size_t i = pos;
    auto blank = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
    while (i < text.size() && blank(text[i])) i++;
    bool neg = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) neg = text[i++] == '-';
    // Kept one above the largest long, the most a negative number can reach.
    constexpr int64_t CAP = int64_t(INT32_MAX) + 1;
    int64_t v = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; i++) {
        v = v * 10 + (text[i] - '0');
        if (v > CAP) v = CAP;
    }
    const int32_t long32 = neg ? int32_t(-v) : v > INT32_MAX ? INT32_MAX : int32_t(v);
    return Kept(long32);
}

}  // namespace tilmak

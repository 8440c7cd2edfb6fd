// The one number reader: the DOS long conversion, and what each caller keeps of it.
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <string_view>

#include "core/number.h"

namespace tilmak {
namespace {

// The reader skips leading white space, takes at most one sign and then digits up to the first
// other character. Without a digit in that place the result is 0, which is why "+-5" and "- 5"
// both give 0. Values beyond 32 bits stop at the nearest limit instead of wrapping.
TEST(Number, ReadLikeTheDosLongConversion) {
    struct Case {
        const char* text;
        int32_t value;
    } cases[] = {{"12", 12},         {"  -7", -7},          {"+5x", 5},   {"", 0},
                 {"X1", 0},          {"\r\n", 0},           {"3,4", 3},   {"2147483647", 2147483647},
                 {"2147483648", 2147483647}, {"-99999999999", INT32_MIN}, {"\t 8", 8},
                 {"-2147483648", INT32_MIN}, {"-2147483649", INT32_MIN}, {"-", 0},
                 {"+-5", 0},         {"- 5", 0},            {"\v\f9", 9}, {"00012", 12},
                 {"99999999999999999999999", INT32_MAX}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ReadNumber<int32_t>(c.text), c.value);
    }
}

TEST(Number, ReadFromAPositionAndNeverPastTheText) {
    // The blank is at index 4, the comma at 7 and the minus at 8. Reading from 4 skips the blank
    // and gives 12, while reading from 6 starts inside the number and gives 2. A start at or past
    // the end, npos included, must give 0.
    const std::string line = "GRAB 12,-34";
    EXPECT_EQ(ReadNumber<int32_t>(line, 4), 12);
    EXPECT_EQ(ReadNumber<int32_t>(line, 6), 2);
    EXPECT_EQ(ReadNumber<int32_t>(line, 8), -34);
    EXPECT_EQ(ReadNumber<int32_t>(line, line.size()), 0);
    EXPECT_EQ(ReadNumber<int32_t>(line, line.size() + 3), 0);
    EXPECT_EQ(ReadNumber<int32_t>(line, std::string_view::npos), 0);
    // The digits after the view's end are not its own.
    EXPECT_EQ(ReadNumber<int32_t>(std::string_view(line).substr(0, 7)), 0);
    // The view ends after "-3", so the 4 that follows in the string must not be read.
    EXPECT_EQ(ReadNumber<int32_t>(std::string_view(line).substr(0, 10), 8), -3);
}

// Narrowing wraps and does not clamp: 70000 - 65536 = 4464 in both types, while 40000 fits the
// unsigned type and becomes 40000 - 65536 = -25536 in the signed one.
TEST(Number, KeptInTheLowBitsOfTheCallersType) {
    struct Case {
        const char* text;
        int16_t short16;
        uint16_t count16;
    } cases[] = {
        {"72", 72, 72},
        {"65608", 72, 72},           // 65536 + 72
        {"70000", 4464, 4464},
        {"40000", -25536, 40000},
        {"-1", -1, 65535},
        {"2147483648", -1, 65535},   // saturated at 7FFFFFFFh first, then cut
        {"-99999999999", 0, 0},      // 80000000h has no low bits
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ReadNumber<int16_t>(c.text), c.short16);
        EXPECT_EQ(ReadNumber<uint16_t>(c.text), c.count16);
    }
}

}  // namespace
}  // namespace tilmak

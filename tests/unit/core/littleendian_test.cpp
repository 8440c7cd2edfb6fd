// The little-endian words of the output files, byte by byte.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "core/littleendian.h"

namespace tilmak {
namespace {

TEST(LittleEndian, WordsAreWrittenLowestByteFirst) {
    std::vector<uint8_t> b(8, 0xEE);
    Put16LE(&b[1], 0x1234);
    EXPECT_EQ(b, (std::vector<uint8_t>{0xEE, 0x34, 0x12, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE}));
    Put32LE(&b[3], 0x89ABCDEF);
    EXPECT_EQ(b, (std::vector<uint8_t>{0xEE, 0x34, 0x12, 0xEF, 0xCD, 0xAB, 0x89, 0xEE}));
    // Three bytes of a short chunk offset: the top byte is dropped, the one after untouched.
    PutLE(&b[0], 0x00FFFFFF, 3);
    PutLE(&b[3], 0x12345678, 3);
    EXPECT_EQ(b, (std::vector<uint8_t>{0xFF, 0xFF, 0xFF, 0x78, 0x56, 0x34, 0x89, 0xEE}));

    std::vector<uint8_t> a{1};
    Append16LE(a, 0xBEEF);
    Append16LE(a, 0x0002);
    EXPECT_EQ(a, (std::vector<uint8_t>{1, 0xEF, 0xBE, 0x02, 0x00}));
}

TEST(LittleEndian, ReadBackAsWritten) {
    const uint8_t b[] = {0xEF, 0xCD, 0xAB, 0x89, 0x77};
    EXPECT_EQ(Get16LE(b), 0xCDEF);
    EXPECT_EQ(Get32LE(b), 0x89ABCDEFu);
    EXPECT_EQ(GetLE(b, 3), 0xABCDEFu);
    EXPECT_EQ(GetLE(b + 1, 4), 0x7789ABCDu);
    EXPECT_EQ(GetLE(b, 1), 0xEFu);
}

}  // namespace
}  // namespace tilmak

// Reordering VGA images into four planes.
#include <numeric>

#include "grabfixture.h"
#include "grab/munge.h"

namespace tilmak::grabtest {
namespace {

// Byte x of row y goes to plane x % 4, at y * (w / 4) + x / 4 within that plane. In the 8x2 case
// the 8 at (0, 1) lands at 1 * 2 + 0 = 2 of plane 0.
TEST(Munge, ExamplesOfTheLayout) {
    struct Case {
        uint16_t w, h;
        std::vector<uint8_t> in, out;
    };
    const Case cases[] = {
        {4, 1, {'A', 'B', 'C', 'D'}, {'A', 'B', 'C', 'D'}},
        {8, 1, {0, 1, 2, 3, 4, 5, 6, 7}, {0, 4, 1, 5, 2, 6, 3, 7}},
        {8, 2, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15},
         {0, 4, 8, 12, 1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15}},
        {0, 5, {}, {}},
    };
    for (const Case& k : cases) {
        std::vector<uint8_t> v = k.in;
        v.push_back(0x99);  // the byte behind the image stays
        VL_MungePic(v.data(), k.w, k.h);
        std::vector<uint8_t> want = k.out;
        want.push_back(0x99);
        EXPECT_EQ(v, want) << k.w << "x" << k.h;
    }
}

TEST(Munge, PicturesAbove64KAreMungedWhole) {
    const uint16_t w = 320, h = 240;
    std::vector<uint8_t> v(size_t(w) * h);
    // Without the i / 320 term the pattern would repeat every four rows, since 320 * 31 * 4 is a
    // multiple of 256.
    for (size_t i = 0; i < v.size(); i++) v[i] = uint8_t(i * 31 + i / 320);
    std::vector<uint8_t> in = v;
    VL_MungePic(v.data(), w, h);
    const uint32_t plane = w / 4 * h;  // 19200
    // Row 204 holds byte 65536 at its column 256, so columns 317 and 319 would go wrong with a
    // 16-bit index.
    for (int y : {0, 1, 204, 239})
        for (int x : {0, 1, 2, 3, 317, 319})
            EXPECT_EQ(v[(x % 4) * plane + y * (w / 4) + x / 4], in[size_t(y) * w + x]) << x << "," << y;
}

TEST(Munge, MaskedItemsAreReorderedInBothBlocks) {
    std::vector<uint8_t> v(16);
    std::iota(v.begin(), v.end(), 0);
    // The 8 mask bytes and 8 data bytes are reordered separately, so 12 moves to index 9.
    VL_MungeMaskedPic(v.data(), 8, 1);
    EXPECT_EQ(v, (std::vector<uint8_t>{0, 4, 1, 5, 2, 6, 3, 7, 8, 12, 9, 13, 10, 14, 11, 15}));
}

TEST(Munge, AWidthNotDivisibleByFourStops) {
    std::vector<uint8_t> v(12, 1);
    // With a height of 0 the stop can only come from the width.
    Stop s = Stopped([&] { VL_MungePic(v.data(), 6, 0); });
    EXPECT_EQ(s.status, 1);
    EXPECT_NE(s.out.find("VL_MungePic: Not divisable by 4!\n"), std::string::npos) << s.out;
    EXPECT_EQ(v, std::vector<uint8_t>(12, 1));
}

}  // namespace
}  // namespace tilmak::grabtest

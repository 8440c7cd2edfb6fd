// The PNG reader: every colour type and depth into indices or 8-bit RGBA,
// and damaged files refused with a reason instead of a crash.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "pngfile/pngread.h"
#include "support/png_writer.h"

namespace tilmak::test {
namespace {

using pngfile::PngImage;
using pngfile::ReadPng;

// Feeds generated PNG files to ReadPng from memory and checks the decoded image or the reason
// given for refusing it. Read fills in a pixel allowance of 1048576 unless a test passes a smaller
// one. Palette files come back as one index byte per pixel with the palette beside them, and the
// other kinds as four bytes of RGBA per pixel. MakePNG builds the input from samples and options,
// so the expected pixels are known without stored image files.
constexpr uint64_t kRoom = 1u << 20;

bool Read(const std::vector<uint8_t>& file, PngImage& img, std::string& why, uint64_t room = kRoom) {
    return ReadPng(file.data(), file.size(), room, img, why);
}

// Gives repeatable samples from 0 to levels - 1; levels must be from 1 to 256 for them to fit a
// byte. The i / 5 term breaks up the plain cycle: with 2 levels the samples start 0, 1, 0, 1, 0,
// 0.
std::vector<uint8_t> Ramp(size_t n, int levels) {
    std::vector<uint8_t> v(n);
    for (size_t i = 0; i < n; i++) v[i] = uint8_t((i * 7 + i / 5) % size_t(levels));
    return v;
}

TEST(PngRead, IndicesOfEveryDepthComeBackAsBytes) {
    const int w = 13, h = 5;   // rows that end inside a byte at every depth
    for (int depth : {1, 2, 4, 8})
        for (bool interlace : {false, true}) {
            SCOPED_TRACE(std::to_string(depth) + (interlace ? " bits, interlaced" : " bits"));
            PngOptions o;
            o.bitDepth = depth;
            o.interlace = interlace;
            // The palette has an entry for every index the depth can hold, so no sample is out of
            // range. At 8 bits the green value wraps: entry 200 gets 144.
            for (int i = 0; i < (1 << depth); i++) o.palette.insert(o.palette.end(), {uint8_t(i), uint8_t(2 * i), 9});
            const std::vector<uint8_t> idx = Ramp(size_t(w) * h, 1 << depth);
            PngImage img;
            std::string why;
            ASSERT_TRUE(Read(MakePNG(w, h, idx, o), img, why)) << why;
            EXPECT_TRUE(img.indexed);
            EXPECT_FALSE(img.alpha);
            EXPECT_EQ(img.bitDepth, depth);
            EXPECT_EQ(img.width, uint32_t(w));
            EXPECT_EQ(img.height, uint32_t(h));
            EXPECT_EQ(img.pixels, idx);
            EXPECT_EQ(img.palette, o.palette);
            EXPECT_TRUE(img.opacity.empty());
        }
}

TEST(PngRead, TransparentEntriesGiveEachPixelItsAlpha) {
    PngOptions o;
    o.palette = {0, 0, 0, 1, 1, 1, 2, 2, 2};
    o.trns = {0, 200};   // entry 2 has none: opaque
    PngImage img;
    std::string why;
    ASSERT_TRUE(Read(MakePNG(8, 1, {0, 1, 2, 0, 2, 1, 1, 0}, o), img, why)) << why;
    EXPECT_TRUE(img.alpha);
    // Opacity is given per pixel and not per palette entry: indices 0, 1, 2 look up 0, 200 and the
    // default 255, which makes 8 values for 8 pixels.
    EXPECT_EQ(img.opacity, (std::vector<uint8_t>{0, 200, 255, 0, 255, 200, 200, 0}));
}

TEST(PngRead, GreyAndColourBecomeRgba) {
    // Grey samples are spread over 0 to 255 by multiplying by 255 / (2^depth - 1): 255 at 1 bit,
    // 85 at 2 bits and 17 at 4 bits, so sample 2 at 2 bits gives 170. The alpha flag tells whether
    // the file carries alpha; without it the fourth byte is still there, as 255.
    struct Case {
        const char* what;
        PngKind kind;
        int depth;
        std::vector<uint8_t> samples;   // 2 pixels
        std::vector<uint8_t> rgba;
        bool alpha;
    } cases[] = {
        {"grey 1 bit", PngKind::Grey, 1, {0, 1}, {0, 0, 0, 255, 255, 255, 255, 255}, false},
        {"grey 2 bits", PngKind::Grey, 2, {1, 2}, {85, 85, 85, 255, 170, 170, 170, 255}, false},
        {"grey 4 bits", PngKind::Grey, 4, {1, 15}, {17, 17, 17, 255, 255, 255, 255, 255}, false},
        {"grey 8 bits", PngKind::Grey, 8, {7, 200}, {7, 7, 7, 255, 200, 200, 200, 255}, false},
        {"grey and alpha", PngKind::GreyAlpha, 8, {7, 0, 200, 255}, {7, 7, 7, 0, 200, 200, 200, 255}, true},
        {"RGB", PngKind::RGB, 8, {1, 2, 3, 4, 5, 6}, {1, 2, 3, 255, 4, 5, 6, 255}, false},
        {"RGBA", PngKind::RGBA, 8, {1, 2, 3, 4, 5, 6, 7, 8}, {1, 2, 3, 4, 5, 6, 7, 8}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PngOptions o;
        o.kind = c.kind;
        o.bitDepth = c.depth;
        PngImage img;
        std::string why;
        ASSERT_TRUE(Read(MakePNG(2, 1, c.samples, o), img, why)) << why;
        EXPECT_FALSE(img.indexed);
        EXPECT_EQ(img.alpha, c.alpha);
        EXPECT_EQ(img.pixels, c.rgba);
    }
}

TEST(PngRead, SixteenBitSamplesOnlyWhenTheyAreEightBitColours) {
    PngOptions o;
    o.kind = PngKind::RGB;
    PngImage img;
    std::string why;
    // A 16-bit sample stands for an 8-bit colour when its two bytes are equal, as 0x5555 does for
    // 0x55.
    ASSERT_TRUE(Read(MakePNG16(2, 1, {0x0000, 0x5555, 0xFFFF, 0xAAAA, 0x0101, 0x2020}, o), img, why)) << why;
    EXPECT_EQ(img.pixels, (std::vector<uint8_t>{0x00, 0x55, 0xFF, 255, 0xAA, 0x01, 0x20, 255}));

    // 0x1234 is sample 9, and at three samples a pixel that is pixel 3, at x 1 and y 1 of a
    // picture 2 wide.
    EXPECT_FALSE(Read(MakePNG16(2, 2, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0x1234, 0, 0}, o), img, why));
    EXPECT_EQ(why, "has the 16-bit sample 1234 at 1,1, which no 8-bit colour holds: save it with 8 bits a sample");
    // img still held the pixels of the successful read above, so a refused file has to clear them.
    EXPECT_TRUE(img.pixels.empty());
}

// A valid file changed at one place: each is refused, none read past its end.
TEST(PngRead, DamagedFilesAreRefusedWithAReason) {
    PngOptions o;
    o.palette = {0, 0, 0, 255, 255, 255};
    o.bitDepth = 1;
    const std::vector<uint8_t> good = MakePNG(16, 16, Ramp(256, 2), o);
    // Flips one bit of one byte and leaves the length alone, so only the content or a CRC is
    // wrong.
    auto flipped = [&](size_t at) {
        std::vector<uint8_t> f = good;
        f.at(at) ^= 0x40;
        return f;
    };
    auto cut = [&](size_t n) { return std::vector<uint8_t>(good.begin(), good.begin() + long(n)); };
    // IHDR's data is at 16..28 and its CRC at 29..32; IDAT follows PLTE.
    const size_t idat = 33 + 12 + o.palette.size();
    // IDAT starts at 33 + 12 + 6 = 51, as a chunk adds 12 bytes of length, type and CRC to its
    // data. So idat + 8 is the first byte of compressed data, and cutting 12 bytes from the end
    // removes the empty IEND chunk exactly.
    struct Case {
        const char* what;
        std::vector<uint8_t> file;
        std::string why;   // empty: any reason
    } cases[] = {
        {"empty", {}, "does not begin with the PNG signature"},
        {"wrong signature", flipped(1), "does not begin with the PNG signature"},
        {"signature alone", cut(8), "cannot be decoded: the file ends inside its data"},
        {"cut in IHDR", cut(20), "cannot be decoded: the file ends inside its data"},
        {"cut in IDAT", cut(idat + 10), ""},
        {"no IEND", cut(good.size() - 12), ""},
        {"bad CRC of IHDR", flipped(30), "cannot be decoded: IHDR: CRC error"},
        {"bad CRC of IDAT", flipped(idat + 8), ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PngImage img;
        std::string why;
        EXPECT_FALSE(Read(c.file, img, why));
        // Damage in the compressed data may be noticed by the inflater or by the CRC check, so
        // only the common start of the message is fixed for these cases.
        if (c.why.empty())
            EXPECT_EQ(why.rfind("cannot be decoded: ", 0), 0u) << why;
        else
            EXPECT_EQ(why, c.why);
    }
}

TEST(PngRead, AnImageLargerThanTheRoomIsRefusedBeforeItIsDecoded) {
    PngOptions o;
    o.palette = {0, 0, 0};
    const std::vector<uint8_t> file = MakePNG(64, 64, std::vector<uint8_t>(64 * 64, 0), o);
    PngImage img;
    std::string why;
    // One index byte per pixel makes 4096, so a room of 4096 is just enough and 4095 is one too
    // few.
    EXPECT_TRUE(Read(file, img, why, 64 * 64));
    EXPECT_FALSE(Read(file, img, why, 64 * 64 - 1));
    EXPECT_EQ(why, "is 64 by 64 pixels, too large to load");
}

}  // namespace
}  // namespace tilmak::test

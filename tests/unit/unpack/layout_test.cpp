// Item layouts as pictures, the inverse munge, the header source reader and
// the font chunk checks.
#include <gtest/gtest.h>

#include "unpack/unmunge.h"
#include "pkgbuild.h"
#include "unpack/font.h"
#include "unpack/image.h"
#include "unpack/package.h"

namespace tilmak::unpack {
namespace {

// Each plane holds every fourth pixel of the whole picture, not of one row: at 8 by 2 the first
// plane is pixels 0, 4, 8 and 12, so its run crosses from row 0 into row 1.
TEST(Unmunge, PutsPlanesBackInLinearOrder) {
    struct C { uint32_t w, h; std::vector<uint8_t> planar, linear; };
    const C cases[] = {
        {4, 1, {'A', 'B', 'C', 'D'}, {'A', 'B', 'C', 'D'}},
        {8, 1, {0, 4, 1, 5, 2, 6, 3, 7}, {0, 1, 2, 3, 4, 5, 6, 7}},
        {8, 2, {0, 4, 8, 12, 1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15},
         {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}},
    };
    for (const C& c : cases) {
        // The conversion works in place, so it is given a copy of the constant case.
        std::vector<uint8_t> v = c.planar;
        ASSERT_TRUE(VL_UnmungePic(v.data(), c.w, c.h));
        EXPECT_EQ(v, c.linear);
    }
    // A width of 6 does not divide into four planes. The call returns false and must leave the
    // bytes as they were.
    std::vector<uint8_t> six{1, 2, 3, 4, 5, 6};
    EXPECT_FALSE(VL_UnmungePic(six.data(), 6, 1));
    EXPECT_EQ(six, (std::vector<uint8_t>{1, 2, 3, 4, 5, 6}));
}

TEST(ItemImage, ReadsEachAdaptersLayout) {
    // CGA: colours 2, 0, 0, 0, 3, 3, 3, 3 are the bytes 0x80 0xFF.
    const uint8_t cga[] = {0x80, 0xFF};
    // The width argument counts bytes, and a CGA byte holds 4 pixels, so 2 gives an image 8 pixels
    // wide. An EGA byte is 8 pixels and a VGA byte is one.
    Image i = ItemImage(cga, 'C', 2, 1, false);
    ASSERT_EQ(i.width, 8);
    EXPECT_EQ(i.colour, (std::vector<uint8_t>{2, 0, 0, 0, 3, 3, 3, 3}));
    // EGA: colour 5 at the left sets bit 7 of planes 0 and 2.
    const uint8_t ega[] = {0x80, 0x00, 0x80, 0x01};
    // The last byte belongs to plane 3, and its bit 0 is the rightmost pixel, hence the 8 at the
    // end.
    i = ItemImage(ega, 'E', 1, 1, false);
    EXPECT_EQ(i.colour, (std::vector<uint8_t>{5, 0, 0, 0, 0, 0, 0, 8}));
    // Masks: 1 bits are transparent; a CGA pixel only when both of its bits are.
    const uint8_t cgam[] = {0x30, 0x01};
    i = ItemImage(cgam, 'C', 1, 1, true);   // mask 0x30: second pixel transparent
    EXPECT_EQ(i.opaque, (std::vector<uint8_t>{1, 0, 1, 1}));
    EXPECT_EQ(i.colour, (std::vector<uint8_t>{0, 0, 0, 1}));
    const uint8_t vgam[] = {0xFF, 0x00, 0x00, 0x07};
    // The whole mask comes before the colours: 0xFF hides the first pixel, 0x00 shows the second,
    // whose colour is the last byte.
    i = ItemImage(vgam, 'V', 2, 1, true);
    EXPECT_EQ(i.opaque, (std::vector<uint8_t>{0, 1}));
    EXPECT_EQ(i.colour[1], 7);
    const uint8_t egam[] = {0x0F, 0xF0, 0x00, 0x00, 0x00};
    // EGA has one mask plane ahead of its four colour planes, five bytes in all. Mask 0x0F hides
    // the right half, and 0xF0 in plane 0 gives colour 1 to the left half.
    i = ItemImage(egam, 'E', 1, 1, true);
    EXPECT_EQ(i.opaque, (std::vector<uint8_t>{1, 1, 1, 1, 0, 0, 0, 0}));
    EXPECT_EQ(i.colour, (std::vector<uint8_t>{1, 1, 1, 1, 0, 0, 0, 0}));
}

TEST(TileBytes, MatchTheGrabbersSizes) {
    // The columns are CGA, EGA and VGA. A mask doubles the size on CGA and VGA but adds only a
    // fifth plane on EGA, so 32 becomes 40. The rows follow the order of the kinds from K_TILE8,
    // as K_TILE8 + k picks them.
    const uint32_t want[6][3] = {{16, 32, 64}, {32, 40, 128}, {64, 128, 256},
                                 {128, 160, 512}, {256, 512, 1024}, {512, 640, 2048}};
    for (int k = 0; k < 6; k++)
        for (int a = 0; a < 3; a++) EXPECT_EQ(TileBytes(Kind(K_TILE8 + k), "CEV"[a]), want[k][a]) << k << a;
}

TEST(HeaderSource, ReadsEnumerationDefinesAndLumps) {
    const std::string h =
        "//////\r\n// Graphics .H file for .ABC\r\n\r\ntypedef enum {\r\n"
        "\t\t// Lump Start\r\n"
        "\t\tTITLEPIC=12,\r\n"
        "\t\tMAPPIC,                              // 13\r\n"
        "\r\n"
        "\t\tLEVEL1=20,\r\n"
        "\t\tENUMEND\r\n\t     } graphicnums;\r\n\r\n"
        "#define TITLES_LUMP_START\t\t14\r\n#define TITLES_LUMP_END\t\t\t17\r\n\r\n"
        "#define NUMCHUNKS    21\r\n#define STARTFONT    2\r\n#define STRUCTPIC    0\r\n";
    const HeaderSource s = ParseHeaderSource(h);
    EXPECT_TRUE(s.problems.empty());
    EXPECT_EQ(s.names.at(12), "TITLEPIC");
    // MAPPIC has no value of its own and takes the one after TITLEPIC, as in C.
    EXPECT_EQ(s.names.at(13), "MAPPIC");
    EXPECT_EQ(s.names.at(20), "LEVEL1");
    // ENUMEND closes the list and is not kept as a chunk name.
    EXPECT_EQ(s.names.size(), 3u);
    EXPECT_EQ(s.defines.at("NUMCHUNKS"), 21);
    EXPECT_EQ(s.defines.at("STRUCTPIC"), 0);
    // The _LUMP_START and _LUMP_END defines are joined into one lump under the name they share.
    ASSERT_EQ(s.lumps.size(), 1u);
    EXPECT_EQ(s.lumps[0].name, "TITLES");
    EXPECT_EQ(s.lumps[0].first, 14);
    EXPECT_EQ(s.lumps[0].last, 17);
    EXPECT_EQ(ParseHeaderSource("typedef enum {\n\t\tWHAT\n").problems.size(), 1u);
}

TEST(FontChunk, RecordsMustFollowTheTable) {
    std::vector<uint8_t> f = test::MakeFont('E', false, 8, 32, {5, 9});
    FontChunk font;
    std::string why;
    ASSERT_TRUE(ParseFont(f, 'E', false, font, why)) << why;
    EXPECT_EQ(font.widths[33], 9);
    // The records begin at 770: 2 bytes of height, 256 positions of 2 bytes and 256 widths.
    // Character 32 takes 8 rows of 1 byte, so 33 starts at 778.
    EXPECT_EQ(font.charoff[33], 770 + 8);   // 1 byte a row for 5 pixels on EGA
    // Read as masked, each record would need twice its bytes, more than the chunk has.
    EXPECT_FALSE(ParseFont(f, 'E', true, font, why));
    // Each entry spoils one byte of the good font. Position 778 is 0x030A, so clearing its low
    // byte gives 768. Width 8 needs 1 byte a row instead of the 2 for width 9, so the records end
    // 8 bytes early, while width 200 needs 25 a row and runs past the end.
    struct Bad { size_t at; uint8_t value; const char* words; };
    const Bad bad[] = {{0, 0, "height 0"}, {2 + 2 * 33, 0, "character 33 is at"}, {2 + 2 * 40, 5, "position but no width"},
                       {514 + 33, 8, "records end"}, {514 + 33, 200, "past the end"}};
    for (const Bad& b : bad) {
        std::vector<uint8_t> g = f;
        g[b.at] = b.value;
        if (b.at == 0) g[1] = 0;
        EXPECT_FALSE(ParseFont(g, 'E', false, font, why));
        EXPECT_NE(why.find(b.words), std::string::npos) << why;
    }
    // 700 bytes cannot even hold the 770-byte table.
    f.resize(700);
    EXPECT_FALSE(ParseFont(f, 'E', false, font, why));
}

TEST(Palette, FromTheCMAPOfAnLBM) {
    std::vector<uint8_t> f = {'F', 'O', 'R', 'M', 0, 0, 0, 30, 'I', 'L', 'B', 'M', 'B', 'M', 'H', 'D', 0, 0, 0, 0,
                              'C', 'M', 'A', 'P', 0, 0, 0, 6, 0xFF, 0x80, 0x03, 1, 2, 3};
    Palette pal;
    std::string why;
    ASSERT_TRUE(PaletteFromLBM(f, pal, why)) << why;
    EXPECT_EQ(pal.rgb[0], 0xFF8003u);
    EXPECT_EQ(pal.rgb[1], 0x010203u);
    // Byte 20 is the C of CMAP, so the file is left without a colour map.
    f[20] = 'X';
    EXPECT_FALSE(PaletteFromLBM(f, pal, why));
    EXPECT_FALSE(PaletteFromLBM({'F', 'O'}, pal, why));
    EXPECT_EQ(DefaultPalette('C').rgb[3], 0xFFFFFFu);
    EXPECT_EQ(DefaultPalette('E').rgb[14], 0xFFFF55u);
    EXPECT_EQ(DefaultPalette('V').rgb[15], 0xFFFFFFu);
}

}  // namespace
}  // namespace tilmak::unpack

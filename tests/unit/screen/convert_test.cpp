// The three conversions, checked byte by byte against the adapter layouts.
#include "screen_fixture.h"

namespace screentest {
namespace {

using ConvertTest = ScreenTest;

// Builds IFF pictures in memory, converts them and compares the result with the bytes that the
// CGA, EGA and VGA layouts need. The table tests compare whole screens with Expected, while the
// others check single bytes at offsets worked out by hand, which do not depend on that helper. A
// conversion also leaves its results in shared state: the size and planes in CurrentLBM, the form
// type in typestr and, for 8 planes, the colours in pc::dac. Setting noshow before Convert keeps
// the colour registers as they are.
IlbmOptions Opt(int planes, bool compress, bool pbm = false) {
    IlbmOptions o;
    o.planes = planes;
    o.compress = compress;
    o.pbm = pbm;
    return o;
}

TEST_F(ConvertTest, EveryLayoutMatchesThePicture) {
    // A width of 328 is 41 bytes per plane row, which the file stores as 42. The extra byte must
    // be skipped, or each later row would start one byte early.
    struct Case {
        int width, height, planes;
        bool pbm;
    } cases[] = {
        {320, 200, 2, false}, {640, 200, 2, false}, {320, 200, 4, false}, {640, 350, 4, false},
        {320, 200, 8, false}, {320, 200, 8, true},  {16, 3, 4, false},    {48, 5, 2, false},
        // 8-plane ILBM screens of other widths take plane rows of width / 8 bytes.
        {640, 20, 8, false}, {160, 20, 8, false}, {1280, 2, 8, false},
        // Widths of an odd number of bytes: IFF rows carry a pad byte.
        {328, 7, 2, false}, {328, 7, 4, false}, {328, 7, 8, false}, {24, 3, 8, true},
    };
    // The same picture goes through compressed and uncompressed, and both bodies must give the
    // same screen.
    for (const Case& c : cases)
        for (bool compress : {false, true}) {
            SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " planes " << c.planes
                                            << (c.pbm ? " PBM" : " ILBM") << " compress " << compress);
            Picture pic = Pattern(c.width, c.height, c.planes, unsigned(c.width + c.planes));
            auto screen = Convert(MakeILBM(pic, Opt(c.planes, compress, c.pbm)));
            EXPECT_EQ(screen, Expected(pic, c.planes));
            EXPECT_EQ(CurrentLBM.width, c.width);
            EXPECT_EQ(CurrentLBM.height, c.height);
            EXPECT_EQ(CurrentLBM.planes, c.planes);
            EXPECT_STREQ(typestr, c.pbm ? "PBM " : "ILBM");
        }
}

// Widths that are no multiple of 8 are held padded with colour 0, whatever
// the file's rows carry past the width.
TEST_F(ConvertTest, OddWidthsArePaddedWithColour0) {
    // The width held is rounded up to 8 pixels: 380 becomes 384, 9 becomes 16 and 1 becomes 8. The
    // file rounds differently, ILBM rows to 16 pixels and PBM rows to 2 bytes, so a picture 1 wide
    // has 16 pixels in its ILBM row but only 8 on screen.
    struct Case {
        int width, height, planes;
        bool pbm;
    } cases[] = {
        {380, 6, 2, false}, {380, 6, 4, false}, {380, 6, 8, false}, {380, 6, 8, true},
        {1, 3, 4, false},   {9, 3, 2, false},   {17, 2, 8, false},  {9, 3, 8, true},   {15, 4, 8, true},
    };
    for (const Case& c : cases)
        for (bool compress : {false, true})
            for (bool litter : {false, true}) {
                SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " planes " << c.planes
                                                << (c.pbm ? " PBM" : " ILBM") << " compress " << compress
                                                << " litter " << litter);
                Picture pic = Pattern(c.width, c.height, c.planes, unsigned(c.width));
                IlbmOptions o = Opt(c.planes, compress, c.pbm);
                // Litter: the file's rows hold colours past the width, in the
                // bits of the last byte (ILBM) or the pad byte (PBM).
                Picture written = pic;
                if (litter) {
                    // The wider picture starts out filled with the highest colour, which sets
                    // every plane. At width 9 that is 10 bytes a row for PBM and 16 pixels for
                    // ILBM.
                    written = MakePicture(c.pbm ? (c.width + 1) & ~1 : (c.width + 15) / 16 * 16, c.height,
                                          uint8_t((1 << c.planes) - 1));
                    // Puts the real pixels back over the fill, row by row because the two widths
                    // differ. Only the columns past the real width keep the litter.
                    for (int y = 0; y < c.height; y++)
                        for (int x = 0; x < c.width; x++)
                            written.pixels[size_t(y * written.width + x)] = pic.pixels[size_t(y * c.width + x)];
                    // The header must still give the real width. With the wider one the litter
                    // would count as part of the picture and would rightly be shown.
                    o.headerWidth = c.width;
                }
                auto screen = Convert(MakeILBM(written, o));
                EXPECT_EQ(screen, Expected(PaddedTo8(pic), c.planes));
                EXPECT_EQ(CurrentLBM.width, (c.width + 7) / 8 * 8);
                EXPECT_EQ(CurrentLBM.height, c.height);
            }
}

TEST_F(ConvertTest, CgaRowOfColours2000And3333) {
    Picture pic = MakePicture(320, 200);
    const uint8_t first[8] = {2, 0, 0, 0, 3, 3, 3, 3};
    for (int x = 0; x < 8; x++) pic.pixels[size_t(x)] = first[x];
    for (bool compress : {false, true}) {
        auto screen = Convert(MakeILBM(pic, Opt(2, compress)));
        ASSERT_EQ(screen.size(), 16000u);
        // Four pixels share a byte, two bits each with the leftmost on top: 2, 0, 0, 0 is 10 00 00
        // 00 in binary, or 0x80, and 3, 3, 3, 3 is 0xFF.
        EXPECT_EQ(screen[0], 0x80);
        EXPECT_EQ(screen[1], 0xFF);
        EXPECT_EQ(screen[2], 0x00);
        EXPECT_EQ(screen[80], 0x00);   // row 1 starts 80 bytes on
    }
}

TEST_F(ConvertTest, EgaColour5SetsPlanes0And2Only) {
    Picture pic = MakePicture(320, 200);
    pic.pixels[0] = 5;
    auto screen = Convert(MakeILBM(pic, Opt(4, true)));
    ASSERT_EQ(screen.size(), 32000u);
    // Colour 5 is 0101 in binary, so planes 0 and 2 have the pixel. The planes lie one after
    // another, 40 * 200 = 8000 bytes each, and pixel 0 is the top bit of its byte.
    for (int p = 0; p < 4; p++) EXPECT_EQ(screen[size_t(p) * 8000], (p == 0 || p == 2) ? 0x80 : 0x00) << p;
    // Offsets that are multiples of 8000 are the first bytes of the planes, checked just above;
    // nothing else may be set.
    for (size_t i = 0; i < screen.size(); i++)
        if (i % 8000 != 0) {
            ASSERT_EQ(screen[i], 0) << i;
        }
}

TEST_F(ConvertTest, Ega640x350PlanesOf28000Bytes) {
    Picture pic = MakePicture(640, 350);
    pic.pixels[size_t(349 * 640 + 639)] = 8;   // bottom-right, plane 3 only
    pic.pixels[size_t(1 * 640 + 8)] = 1;       // row 1, byte 1 of plane 0
    auto screen = Convert(MakeILBM(pic, Opt(4, false)));
    ASSERT_EQ(screen.size(), 112000u);
    // A plane is 80 * 350 = 28000 bytes, so this is offset 111999, the last byte of the screen.
    // Pixel 639 is the last of its group of eight and lands in bit 0.
    EXPECT_EQ(screen[3 * 28000 + 349 * 80 + 79], 0x01);
    EXPECT_EQ(screen[0 * 28000 + 80 + 1], 0x80);
    EXPECT_EQ(screen[0 * 28000 + 349 * 80 + 79], 0x00);
}

TEST_F(ConvertTest, VgaIlbmPlanes0And7Give0x81) {
    Picture pic = MakePicture(320, 200);
    // 0x81 needs bits from the first and the last plane, so a wrong plane order or a dropped plane
    // 7 shows. Pixel 9 shares its plane byte with pixel 8, which must stay 0.
    pic.pixels[size_t(5 * 320 + 9)] = 0x81;
    for (bool compress : {false, true}) {
        auto screen = Convert(MakeILBM(pic, Opt(8, compress)));
        ASSERT_EQ(screen.size(), 64000u);
        EXPECT_EQ(screen[5 * 320 + 9], 0x81);
        EXPECT_EQ(screen[5 * 320 + 8], 0x00);
    }
}

TEST_F(ConvertTest, PbmRowsAreCopiedAsTheyStand) {
    // Uncoded rows are taken straight from the body, whatever the colours.
    std::vector<uint8_t> body(320 * 200);
    // Each row starts 193 higher than the one before, modulo 256, so a row that is shifted or
    // copied twice does not match.
    for (size_t i = 0; i < body.size(); i++) body[i] = uint8_t(i * 7 + i / 320);
    IlbmOptions o = Opt(8, false, true);
    o.body = body;
    EXPECT_EQ(Convert(MakeILBM(MakePicture(320, 200), o)), body);
}

TEST_F(ConvertTest, PaletteShiftedToSixBitsWhileTheDisplayIsOn) {
    Picture pic = MakePicture(320, 200);
    // Registers hold 6 bits, so each byte is shifted right by 2: 0x40 gives 16, 0x80 gives 32,
    // 0xFF gives 63 and 0x03 gives 0. Byte 765 is the red of colour 255, the last one.
    pic.palette.assign(768, 0x40);
    pic.palette[0] = 0xFF;
    pic.palette[1] = 0x80;
    pic.palette[2] = 0x03;
    pic.palette[765] = 0xFC;
    auto file = MakeILBM(pic, Opt(8, true, true));
    Convert(file);
    EXPECT_EQ(pc::dac[0][0], 63);
    EXPECT_EQ(pc::dac[0][1], 32);
    EXPECT_EQ(pc::dac[0][2], 0);
    EXPECT_EQ(pc::dac[1][0], 16);
    EXPECT_EQ(pc::dac[255][0], 63);
    // The file's own bytes are not shifted.
    EXPECT_EQ(ReadFile("SCREEN.LBM"), file);
}

TEST_F(ConvertTest, DisplayOffLeavesTheColourRegisters) {
    uint8_t before[256][3];
    std::memcpy(before, pc::dac, sizeof before);
    noshow = 1;
    Picture pic = MakePicture(320, 200);
    // White throughout would set every register to 63, so even a partial load would show in the
    // comparison.
    pic.palette.assign(768, 0xFF);
    Convert(MakeILBM(pic, Opt(8, false)));
    EXPECT_EQ(std::memcmp(before, pc::dac, sizeof before), 0);
}

TEST_F(ConvertTest, FewerPlanesLeaveTheColourRegisters) {
    uint8_t before[256][3];
    std::memcpy(before, pc::dac, sizeof before);
    Picture pic = MakePicture(320, 200);
    // 16 colours of 3 bytes, as a 4-plane picture has. The display is not turned off here, so it
    // is the plane count that must keep them out of the registers.
    pic.palette.assign(48, 0xFF);
    Convert(MakeILBM(pic, Opt(4, false)));
    EXPECT_EQ(std::memcmp(before, pc::dac, sizeof before), 0);
}

TEST_F(ConvertTest, ShortCmapChangesNeitherTheBodyNorOtherRegisters) {
    // Two colours only, right before an uncoded body: the screen must be the
    // same with the display on and off, and the missing colours are black.
    Picture pic = Pattern(320, 200, 8);
    // The CMAP holds 6 bytes. Taking a fixed 768 would run on into the body behind it, and
    // shifting them in place would change pixels as well.
    pic.palette = {0xFF, 0xFF, 0xFF, 0x80, 0x80, 0x80};
    auto file = MakeILBM(pic, Opt(8, false, true));
    auto on = Convert(file);
    EXPECT_EQ(pc::dac[1][0], 32);
    EXPECT_EQ(pc::dac[2][0], 0);
    EXPECT_EQ(pc::dac[255][2], 0);
    noshow = 1;
    auto off = Convert(file);
    EXPECT_EQ(on, off);
    EXPECT_EQ(on, Expected(pic, 8));
}

TEST_F(ConvertTest, MaskPaletteIsTheOneLeftAfterTwoLoads) {
    Picture a = MakePicture(320, 200), b = MakePicture(320, 200);
    // The values are shifted up by 2 so that they arrive in the registers as 0x10 and 0x20. Both
    // loads write the same registers, so the order of the two calls decides which colours remain.
    a.palette.assign(768, 0x10 << 2);
    b.palette.assign(768, 0x20 << 2);
    Convert(MakeILBM(a, Opt(8, false)), "ROOMV.LBM");
    Convert(MakeILBM(b, Opt(8, false)), "ROOMMV.LBM");
    EXPECT_EQ(pc::dac[7][1], 0x20);
}

}  // namespace
}  // namespace screentest

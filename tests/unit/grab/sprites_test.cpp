#include "itemfixture.h"

#include "core/location.h"

namespace tilmak::testing_items {
namespace {

class SpriteTest : public ItemTest {
protected:
    void SetUp() override {
        ItemTest::SetUp();
        type = SPRITETYPE;
        Screen('V', 320, 200, true);   // mask colour 0: every pixel opaque
    }
    // Grabs one sprite; with the mask fully opaque the trimming keeps every
    // row, and the first row found is the rectangle's top.
    const SprStruct& Grab(const char* line) {
        Line(line);
        GrabSprites();
        return SpriteTable[Data[10].num - 1];
    }
};

std::string SpriteName(int n) { return std::string(NameEntry(SpriteNames, n)); }

TEST_F(SpriteTest, Player) {
    struct Case { const char* line; SprStruct s; };
    // width (VGA bytes), height, orgx, orgy, xl, yl, xh, yh, shifts
    const Case cases[] = {
        {"GRAB 2,3,2,4,1,2,3,4,PLAYER\r\n", {16, 32, 0, 0, 1, 2, 12, 27, 1}},
        {"GRAB 2,3,2,4,1,2,3,4,PLAYER,OX=1,OY=-1\r\n", {16, 32, 8, -8, 9, -6, 20, 19, 1}},
        {"GRAB 2,3,2,4,1,2,3,4,PLAYER OX=1\r\n", {16, 32, 8, 0, 9, 2, 20, 27, 1}},
        {"GRAB 2 3 2 4 -1 -2 0 0 PLAYER\r\n", {16, 32, 0, 0, -1, -2, 15, 31, 1}},
        // A key given twice: the origin takes the last value, the rectangle both.
        {"GRAB 2,3,2,4,1,2,3,4,PLAYER,OX=1,OX=2\r\n", {16, 32, 16, 0, 25, 2, 36, 27, 1}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.line);
        ResetPlace();   // every row names PLAYER, which a run takes once: forgotten between rows
        const SprStruct& s = Grab(k.line);
        const int16_t got[9] = {s.width, s.height, s.orgx, s.orgy, s.xl, s.yl, s.xh, s.yh, s.shifts};
        const int16_t want[9] = {k.s.width, k.s.height, k.s.orgx, k.s.orgy, k.s.xl, k.s.yl, k.s.xh, k.s.yh, k.s.shifts};
        for (int i = 0; i < 9; i++) EXPECT_EQ(got[i], want[i]) << "field " << i;
        EXPECT_EQ(SpriteName(Data[10].num - 1), "PLAYER");
    }
    // VGA: 16 w h' bytes each.
    EXPECT_EQ(SpriteOffs[1] - SpriteOffs[0], 16 * 2 * 32);
    EXPECT_EQ(SpriteOffs[5], 5 * 16 * 2 * 32);
    EXPECT_EQ(Data[10].offset, 5 * 16 * 2 * 32);
}

TEST_F(SpriteTest, TransparentTopRowsAreDroppedAndMoveTheOrigin) {
    // Rows 24 to 28 of the mask in colour 255 (the trimming looks for FFh).
    for (int y = 24; y < 29; y++)
        for (int x = 16; x < 32; x++) Pixel(maskscreen, x, y, 255);
    Pixel(lbmscreen, 16, 29, 9);   // first stored row, first pixel
    frac = 2;
    const SprStruct& s = Grab("GRAB 2,3,2,4,1,2,3,4,PLAYER\r\n");
    EXPECT_EQ(s.height, 27);
    EXPECT_EQ(s.orgy, 10);  // 5 rows x frac
    EXPECT_EQ(s.yl, 4);     // the hit rectangle is not corrected
    EXPECT_EQ(s.yh, 54);
    EXPECT_EQ(SpriteOffs[1], 16 * 2 * 27);
    EXPECT_EQ(offset, 16 * 2 * 27);
    EXPECT_EQ(Optimum.y, 29);
    // Mask block of 27 rows of 16 opaque pixels, then the data from row 29.
    EXPECT_EQ(databuffer[0], 0x00);
    EXPECT_EQ(databuffer[16 * 27], 9);
}

TEST_F(SpriteTest, FracProducts) {
    frac = 16;
    const SprStruct& a = Grab("GRAB 2,3,2,4,2,0,0,0,A\r\n");
    EXPECT_EQ(a.xl, 32);
    const SprStruct& b = Grab("GRAB 2,3,2,4,2,0,0,0,B,OX=1\r\n");
    EXPECT_EQ(b.xl, 32 + 128);
    EXPECT_EQ(b.orgx, 128);
    // Products are kept in 16 bits: 300 x 8 x 16 = 38400 reads as -27136.
    const SprStruct& c = Grab("GRAB 2,3,2,4,0,0,0,0,C,OY=300\r\n");
    EXPECT_EQ(c.orgy, -27136);
    // However large the number, only the low 16 bits of the product are kept.
    const SprStruct& d = Grab("GRAB 2,3,2,4,0,0,0,0,D,OX=999999999\r\n");
    EXPECT_EQ(d.orgx, -128);
}

TEST_F(SpriteTest, ShiftsPerAdapter) {
    struct Case { char fmt; int16_t script; const char* line; int16_t stored; };
    const Case cases[] = {
        {'E', 4, "GRAB 0,0,1,1,0,0,0,0,S\r\n", 4}, {'C', 4, "GRAB 0,0,1,1,0,0,0,0,S\r\n", 2},
        {'V', 4, "GRAB 0,0,1,1,0,0,0,0,S\r\n", 1}, {'C', 4, "GRAB 0,0,1,1,0,0,0,0,S,SHIFTS=3\r\n", 1},
        {'E', 4, "GRAB 0,0,1,1,0,0,0,0,S SHIFTS=2\r\n", 2}, {'E', 8, "GRAB 0,0,1,1,0,0,0,0,S\r\n", 8},
        // Read as a 32-bit long, which saturates, then kept in 16 bits.
        {'E', 4, "GRAB 0,0,1,1,0,0,0,0,S,SHIFTS=4294967298\r\n", -1},
        {'E', 4, "GRAB 0,0,1,1,0,0,0,0,S,SHIFTS=-4294967295\r\n", 0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(::testing::Message() << k.fmt << " " << k.line);
        Screen(k.fmt, 320, 200, true);
        shifts = k.script;
        ResetPlace();   // every row names S, which a run takes once
        EXPECT_EQ(Grab(k.line).shifts, k.stored);
    }
}

TEST_F(SpriteTest, WidthsAndSizesPerAdapter) {
    struct Case { char fmt; int16_t width; int32_t bytes; };
    for (Case k : {Case{'C', 6, 4 * 3 * 16}, Case{'E', 3, 5 * 3 * 16}, Case{'V', 24, 16 * 3 * 16}}) {
        SCOPED_TRACE(k.fmt);
        Screen(k.fmt, 320, 200, true);
        std::memset(Data, 0, sizeof Data);
        offset = 0;
        const SprStruct& s = Grab("GRAB 1,1,3,2,0,0,0,0,S\r\n");
        EXPECT_EQ(s.width, k.width);
        EXPECT_EQ(s.height, 16);
        EXPECT_EQ(SpriteOffs[1], k.bytes);
        EXPECT_EQ(offset, k.bytes);
    }
}

TEST_F(SpriteTest, Names) {
    struct Case { const char* line; const char* name; };
    const Case cases[] = {
        {"GRAB 0,0,1,1,0,0,0,0,HERO\r\n", "HERO"},
        {"GRAB 0,0,1,1,0,0,0,0,VILLAIN,SHIFTS=2\r\n", "VILLAIN"},
        {"GRAB 0,0,1,1,0,0,0,0\r\n", ""},
        {"GRAB 0,0,1,1,0,0,0,0,ABCDEFGHIJKLMNOPQRSTUVWXYZABCDE\r\n", "ABCDEFGHIJKLMNOPQRSTUVWXYZABCDE"},
    };
    for (const Case& k : cases) {
        Grab(k.line);
        EXPECT_EQ(SpriteName(Data[10].num - 1), k.name) << k.line;
    }
    Line("GRAB 0,0,1,1,0,0,0,0,ABCDEFGHIJKLMNOPQRSTUVWXYZABCDEF,OX=1\r\n");
    Stop s = Run([] { GrabSprites(); });
    EXPECT_EQ(s.status, 1);
    EXPECT_NE(s.out.find("ERROR: The SPRITE name 'ABCDEFGHIJKLMNOPQRSTUVWXYZABCDEF' is longer than 31 characters!"),
              std::string::npos)
        << s.out;
    EXPECT_EQ(Data[10].num, 4);
}

TEST_F(SpriteTest, RectanglesOutsideTheScreenAreRefused) {
    for (const char* line : {"GRAB -1,0,1,1,0,0,0,0,OUT\r\n", "GRAB 0,-1,1,1,0,0,0,0,OUT\r\n",
                             "GRAB 38,0,3,1,0,0,0,0,OUT\r\n", "GRAB 0,20,1,6,0,0,0,0,OUT\r\n",
                             "GRAB 0,0,-1,1,0,0,0,0,OUT\r\n"}) {
        Line(line);
        Stop s = Run([] { GrabSprites(); });
        EXPECT_EQ(s.status, 1) << line;
        EXPECT_NE(s.out.find("ERROR: The SPRITE 'OUT' reaches outside the screen!"), std::string::npos)
            << s.out;
    }
    EXPECT_EQ(Data[10].num, 0);
    maskscreen.clear();
    Line("GRAB 0,0,1,1,0,0,0,0,S\r\n");
    Stop s = Run([] { GrabSprites(); });
    EXPECT_NE(s.out.find("You haven't loaded a mask screen for SPRITES yet!"), std::string::npos) << s.out;
}

TEST_F(SpriteTest, TheSpriteLimit) {
    Data[10].num = 799;
    Grab("GRAB 0,0,1,1,0,0,0,0,LAST\r\n");
    EXPECT_EQ(Data[10].num, 800);
    EXPECT_EQ(SpriteName(799), "LAST");
    std::ofstream("SPRITE.TMP") << "x";
    pc::SpeakerOn(1500);
    Stop s = Run([] { GrabSprites(); });
    EXPECT_EQ(s.status, 1);
    EXPECT_NE(s.out.find("ERROR: You have reached the limit of SPRITES that can be grabbed.\n"
                            "       A change to TILMAK is required -- contact Zelvane!\n"),
              std::string::npos)
        << s.out;
    EXPECT_FALSE(pc::speakerOn);
    EXPECT_TRUE(std::filesystem::exists("SPRITE.TMP"));
    EXPECT_EQ(Data[10].num, 800);
}

TEST_F(SpriteTest, ASpriteThatWouldPassTheBufferStopsBeforeItIsWritten) {
    // 40 x 25 cells on VGA: 128000 bytes with its mask; trimmed to its 8
    // opaque rows, 5120 bytes, it fits.
    for (int y = 8; y < 200; y++)
        for (int x = 0; x < 320; x++) Pixel(maskscreen, x, y, 255);
    Line("GRAB 0,0,40,25,0,0,0,0,BIG\r\n");
    GrabSprites();
    EXPECT_EQ(SpriteTable[0].height, 8);
    EXPECT_EQ(offset, 5120);

    for (int y = 0; y < 200; y++)
        for (int x = 0; x < 320; x++) Pixel(maskscreen, x, y, 0);
    Line("GRAB 0,0,40,25,0,0,0,0,BIGGER\r\n");
    Stop s = Run([] { GrabSprites(); });
    EXPECT_EQ(s.status, 1);
    EXPECT_NE(s.out.find("ERROR!: The VGA data buffer is too small!\nContact Zelvane for a full refund!\n"),
              std::string::npos)
        << s.out;
    EXPECT_EQ(offset, 5120);
    EXPECT_EQ(Data[10].num, 1);

    // A row of 2048 cells on a 16384-pixel VGA screen is 32768 bytes of mask
    // and data: the size is not kept in 16 bits, so it stops here too.
    Screen('V', 16384, 8, true);
    offset = 0;
    Line("GRAB 0,0,2048,1,0,0,0,0,WIDE\r\n");
    s = Run([] { GrabSprites(); });
    EXPECT_EQ(s.status, 1);
    EXPECT_NE(s.out.find("ERROR!: The VGA data buffer is too small!\n"), std::string::npos) << s.out;
    EXPECT_EQ(offset, 0);
    EXPECT_EQ(Data[10].num, 1);
}

}  // namespace
}  // namespace tilmak::testing_items

namespace tilmak::testing_items {
namespace {

TEST_F(SpriteTest, TrimmedRowsAreMarkedWithBandsOnTheDisplay) {
    // Rows 24 to 28 and 53 to 55 of the 32-row rectangle are transparent.
    for (int y : {24, 25, 26, 27, 28, 53, 54, 55})
        for (int x = 16; x < 32; x++) Pixel(maskscreen, x, y, 255);
    Pixel(lbmscreen, 16, 29, 9);
    const SprStruct& s = Grab("GRAB 2,3,2,4,0,0,0,0,BANDS\r\n");
    EXPECT_EQ(s.height, 24);
    EXPECT_EQ(s.orgy, 5);
    // VGA bands XOR 55h: 5 rows above the stored rows, 3 below.
    EXPECT_EQ(pc::vgaLinear[0], 0x55);
    EXPECT_EQ(pc::vgaLinear[4 * 320 + 15], 0x55);
    EXPECT_EQ(pc::vgaLinear[5 * 320], 9);
    EXPECT_EQ(pc::vgaLinear[5 * 320 + 1], 0);
    EXPECT_EQ(pc::vgaLinear[29 * 320], 0x55);
    EXPECT_EQ(pc::vgaLinear[31 * 320 + 15], 0x55);
    EXPECT_EQ(pc::vgaLinear[32 * 320], 0);
    EXPECT_EQ(globalx, 16);
}

}  // namespace
}  // namespace tilmak::testing_items

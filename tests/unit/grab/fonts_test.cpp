#include "itemfixture.h"

namespace tilmak::testing_items {
namespace {

class FontTest : public ItemTest {
protected:
    void SetUp() override {
        ItemTest::SetUp();
        type = FONTTYPE;
    }
    // Characters of the given widths along text row y (marks on row y + height),
    // each starting at the multiple of 8 the grabber moves on to; returns the x
    // where the next one would start.
    int Row(int y, int height, const std::vector<int>& widths, int x = 16, int colour = 1) {
        for (int w : widths) {
            Pixel(lbmscreen, x + w, y + height, colour);
            x = (x + w + 7) & ~7;
        }
        return x;
    }
    // count characters 8 pixels wide, in as many text rows as they need.
    void Page(int count, int height) {
        int x = 16, y = 16;
        for (int i = 0; i < count; i++) {
            if (x + 8 > 319) {
                x = 16;
                y = (y + height + 7) & ~7;
            }
            Pixel(lbmscreen, x + 8, y + height, 1);
            x += 8;
        }
    }
    std::vector<uint8_t> Chunk(int n = 0, bool masked = false) {
        const int32_t* t = masked ? FontMOffs : FontOffs;
        return Stored(masked ? "FONTM.TMP" : "FONT.TMP", t[n], t[n + 1]);
    }
};

TEST_F(FontTest, NinetySixCharactersFromSpace) {
    // 37 characters fit a row from x = 16; rows start at 16, 24 and 32.
    Row(16, 8, std::vector<int>(37, 8));
    Row(24, 8, std::vector<int>(37, 8));
    Row(32, 8, std::vector<int>(22, 8));
    Pixel(lbmscreen, 16, 16, 1);  // top-left pixel of code 32
    Line("GRAB 96,8,32\r\n");
    GrabFont(FONTTYPE);

    ASSERT_EQ(Data[0].num, 1);
    EXPECT_EQ(FontOffs[0], 0);
    EXPECT_EQ(FontOffs[1], 770 + 96 * 8);
    EXPECT_EQ(Data[0].offset, 770 + 96 * 8);
    std::vector<uint8_t> c = Chunk();
    ASSERT_EQ(c.size(), size_t(770 + 96 * 8));
    EXPECT_EQ(Word(c, 0), 8);
    for (int code = 0; code < 256; code++) {
        bool in = code >= 32 && code < 128;
        EXPECT_EQ(Word(c, 2 + 2 * code), in ? 770 + (code - 32) * 8 : 0) << code;
        EXPECT_EQ(c[514 + code], in ? 8 : 0) << code;
    }
    EXPECT_EQ(c[770], 0x80);  // plane 0, leftmost pixel
    EXPECT_EQ(Data[1].num, 0);
}

TEST_F(FontTest, WidthsAndNextPositions) {
    // 8 wide at 16: mark at 24, the next starts at 24 and its scan at 25, so
    // the mark at 24 is not its own; then 3 wide, then 13 wide from 32.
    Pixel(lbmscreen, 24, 24, 1);
    Pixel(lbmscreen, 27, 24, 1);
    Pixel(lbmscreen, 45, 24, 1);
    Line("GRAB 3,8,65\r\n");
    GrabFont(FONTTYPE);
    std::vector<uint8_t> c = Chunk();
    ASSERT_FALSE(c.empty());
    EXPECT_EQ(c[514 + 65], 8);
    EXPECT_EQ(c[514 + 66], 3);
    EXPECT_EQ(c[514 + 67], 13);
    // EGA rows: 1, 1 and 2 bytes.
    EXPECT_EQ(Word(c, 2 + 2 * 66), 770 + 8);
    EXPECT_EQ(Word(c, 2 + 2 * 67), 770 + 16);
    EXPECT_EQ(c.size(), size_t(770 + 8 + 8 + 16));
}

TEST_F(FontTest, TextRowsAdvanceByTheRoundedMarkRow) {
    struct Case { int height, nexty; };
    for (Case k : {Case{8, 24}, Case{10, 32}}) {
        SCOPED_TRACE(k.height);
        Screen('E');
        std::memset(Data, 0, sizeof Data);
        std::filesystem::remove("FONT.TMP");
        Row(16, k.height, {8});                   // one character in the first row
        Row(k.nexty, k.height, {4});              // the second starts a new row
        for (int x = 16; x < 20; x++) Pixel(lbmscreen, x, k.nexty, 1);  // its top row
        char l[40];
        std::snprintf(l, sizeof l, "GRAB 2,%d,0\r\n", k.height);
        Line(l);
        GrabFont(FONTTYPE);
        std::vector<uint8_t> c = Chunk();
        ASSERT_FALSE(c.empty());
        EXPECT_EQ(c[514 + 1], 4);
        EXPECT_EQ(c[770 + k.height], 0xF0);  // first row of the second record
    }
}

TEST_F(FontTest, EgaMarksNeedPlaneZero) {
    Pixel(lbmscreen, 24, 24, 2);   // even colour: not a mark
    Pixel(lbmscreen, 30, 24, 3);
    Line("GRAB 1,8,0\r\n");
    GrabFont(FONTTYPE);
    EXPECT_EQ(Chunk()[514], 14);
}

TEST_F(FontTest, CharEdgeCheckPerAdapter) {
    struct Case { char fmt; int colour; uint8_t seen; };
    for (Case k : {Case{'C', 2, 2}, Case{'C', 3, 3}, Case{'E', 5, 1}, Case{'E', 6, 0}, Case{'V', 0x80, 0x80}}) {
        Screen(k.fmt);
        Pixel(lbmscreen, 21, 30, k.colour);
        EXPECT_EQ(CharEdgeCheck(21, 30), k.seen) << k.fmt << k.colour;
        EXPECT_EQ(CharEdgeCheck(22, 30), 0);
        EXPECT_EQ(CharEdgeCheck(21, 200), 0);   // below the screen
        EXPECT_EQ(CharEdgeCheck(320, 30), 0);
        EXPECT_EQ(CharEdgeCheck(-1, 30), 0);
    }
}

TEST_F(FontTest, RecordBytesPerAdapter) {
    // A 6-pixel character at x = 16 with colour 3 in its first pixel and
    // colour 2 in its sixth: CGA 2 bytes a row, EGA 1 (plane 0), VGA 6.
    struct Case { char fmt; std::vector<uint8_t> firstrow; };
    for (const Case& k : {Case{'C', {0xC0, 0x20}}, Case{'E', {0x80}}, Case{'V', {3, 0, 0, 0, 0, 2}}}) {
        SCOPED_TRACE(k.fmt);
        Screen(k.fmt);
        std::memset(Data, 0, sizeof Data);
        Pixel(lbmscreen, 16, 16, 3);
        Pixel(lbmscreen, 21, 16, 2);
        Pixel(lbmscreen, 22, 20, 1);
        Line("GRAB 1,4,0\r\n");
        GrabFont(FONTTYPE);
        std::vector<uint8_t> c = Stored("FONT.TMP", FontOffs[0], FontOffs[1]);
        ASSERT_EQ(c.size(), 770 + 4 * k.firstrow.size());
        EXPECT_EQ(std::vector<uint8_t>(c.begin() + 770, c.begin() + 770 + long(k.firstrow.size())), k.firstrow);
        std::filesystem::remove("FONT.TMP");
    }
}

TEST_F(FontTest, MaskedFontStoresComplementedMaskFirst) {
    Screen('E', 320, 200, true);
    Pixel(lbmscreen, 24, 24, 1);
    Pixel(lbmscreen, 16, 16, 1);
    Pixel(maskscreen, 17, 16, 1);   // mask screen byte 0x40: stored as 0xBF
    Line("GRAB 1,8,0\r\n");
    GrabFont(FONTMTYPE);
    ASSERT_EQ(Data[1].num, 1);
    std::vector<uint8_t> c = Chunk(0, true);
    ASSERT_EQ(c.size(), size_t(770 + 16));
    EXPECT_EQ(Word(c, 2), 770);
    EXPECT_EQ(c[770], 0xBF);
    EXPECT_EQ(c[771], 0xFF);
    EXPECT_EQ(c[778], 0x80);
}

TEST_F(FontTest, DrawsAtTheRunningPositionInEveryPlane) {
    // Two 8-pixel characters of 0xFF rows: on EGA bytes 0 and 1 of rows 0..7,
    // in all four planes (colour 15).
    Row(16, 8, {8, 8});
    for (int x = 16; x < 32; x++) Pixel(lbmscreen, x, 16, 1);
    Line("GRAB 2,8,0\r\n");
    GrabFont(FONTTYPE);
    for (int p = 0; p < 4; p++) {
        EXPECT_EQ(pc::planes[p][0], 0xFF) << p;
        EXPECT_EQ(pc::planes[p][1], 0xFF) << p;
        EXPECT_EQ(pc::planes[p][2], 0x00) << p;
    }
    EXPECT_EQ(globalx, 2);
    EXPECT_EQ(pc::gcMode, 0);
    EXPECT_EQ(pc::gcReadMap, 3);
    EXPECT_EQ(pc::seqMapMask, 8);
}

TEST_F(FontTest, MaskedDrawKeepsTheBackgroundUnderTransparentPixels) {
    Screen('V', 320, 200, true);
    Pixel(lbmscreen, 18, 24, 1);        // 2 pixels wide
    Pixel(lbmscreen, 16, 16, 7);
    Pixel(maskscreen, 17, 16, 0xFF);    // second pixel transparent
    pc::vgaLinear[0] = 0x30;
    pc::vgaLinear[1] = 0x30;
    Line("GRAB 1,8,0\r\n");
    GrabFont(FONTMTYPE);
    EXPECT_EQ(pc::vgaLinear[0], 7);     // (0x30 AND 0) OR 7
    EXPECT_EQ(pc::vgaLinear[1], 0x30);  // (0x30 AND FF) OR 0
    EXPECT_EQ(globalx, 2);
}

TEST_F(FontTest, DisplayPositionWraps) {
    // CGA wraps above 78 bytes, EGA above 38, VGA above 304 pixels; a wrap
    // moves down by the height and back to the top when the next row would
    // pass 200 - height (EGA 640 x 350: three text rows of height 67).
    struct Case { char fmt; int16_t w, h; int height, count; uint16_t gx, gy; };
    const Case cases[] = {
        {'V', 320, 200, 8, 38, 304, 0}, {'V', 320, 200, 8, 39, 0, 8},  {'C', 320, 200, 8, 39, 78, 0},
        {'C', 320, 200, 8, 40, 0, 8},   {'E', 320, 200, 8, 38, 38, 0}, {'E', 320, 200, 8, 39, 0, 8},
        {'E', 640, 350, 67, 77, 38, 67}, {'E', 640, 350, 67, 78, 0, 0}, {'E', 640, 350, 67, 111, 33, 0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(::testing::Message() << k.fmt << " " << k.count);
        Screen(k.fmt, k.w, k.h);
        std::memset(Data, 0, sizeof Data);
        Page(k.count, k.height);
        char l[40];
        std::snprintf(l, sizeof l, "GRAB %d,%d,0\r\n", k.count, k.height);
        Line(l);
        GrabFont(FONTTYPE);
        EXPECT_EQ(globalx, k.gx);
        EXPECT_EQ(globaly, k.gy);
        std::filesystem::remove("FONT.TMP");
    }
}

TEST_F(FontTest, NothingDrawnWhenTheDisplayIsOff) {
    Row(16, 8, {8});
    for (int x = 16; x < 24; x++) Pixel(lbmscreen, x, 16, 1);
    noshow = 1;
    Line("GRAB 1,8,0\r\n");
    GrabFont(FONTTYPE);
    EXPECT_EQ(pc::planes[0][0], 0);
    EXPECT_EQ(globalx, 0);
}

TEST_F(FontTest, TwoBlanksAfterGrab) {
    // The height search finds the blank before the first number: amount 20,
    // height 20, first code 8.
    Row(16, 20, std::vector<int>(20, 8));
    Line("GRAB  20,8,32\r\n");
    GrabFont(FONTTYPE);
    std::vector<uint8_t> c = Chunk();
    ASSERT_FALSE(c.empty());
    EXPECT_EQ(Word(c, 0), 20);
    EXPECT_EQ(Word(c, 2 + 2 * 8), 770);
    EXPECT_EQ(c[514 + 27], 8);
    EXPECT_EQ(c[514 + 28], 0);
}

TEST_F(FontTest, MinusSignsArePassedOver) {
    Row(16, 8, {8});
    Line("GRAB 1,-8,-65\r\n");
    GrabFont(FONTTYPE);
    std::vector<uint8_t> c = Chunk();
    ASSERT_FALSE(c.empty());
    EXPECT_EQ(Word(c, 0), 8);
    EXPECT_EQ(c[514 + 65], 8);
}

TEST_F(FontTest, AtMost256Characters) {
    Row(16, 8, std::vector<int>(6, 8));
    Line("GRAB 6,8,250\r\n");
    GrabFont(FONTTYPE);
    EXPECT_EQ(Data[0].num, 1);
    EXPECT_EQ(Chunk()[514 + 255], 8);

    std::ofstream("FONT.TMP") << "x";
    pc::SpeakerOn(1500);
    Line("GRAB 7,8,250\r\n");
    Stop s = Run([] { GrabFont(FONTTYPE); });
    EXPECT_EQ(s.status, 1);
    EXPECT_NE(s.out.find("ERROR! You can't grab more than 256 chars in a FONT!  You're starting\n"
                            "       at ASCII 250 and grabbing 7 chars! TOO MUCH!\n"),
              std::string::npos)
        << s.out;
    EXPECT_FALSE(pc::speakerOn);
    EXPECT_TRUE(std::filesystem::exists("FONT.TMP"));
    EXPECT_EQ(Data[0].num, 1);
}

TEST_F(FontTest, TooFewMarksReportsTheNumberFound) {
    Row(16, 8, std::vector<int>(5, 8));
    std::ofstream("FONT.TMP") << "x";
    Line("GRAB 10,8,32\r\n");
    Stop s = Run([] { GrabFont(FONTTYPE); });
    EXPECT_EQ(s.status, 1);
    EXPECT_NE(s.out.find("ERROR!  You specified 10 FONT CHARS to grab, but I could\n"
                            "        only find 5!\n"),
              std::string::npos)
        << s.out;
    EXPECT_TRUE(std::filesystem::exists("FONT.TMP"));
    EXPECT_EQ(Data[0].num, 0);
}

TEST_F(FontTest, FatalLineErrors) {
    struct Case { const char* line; const char* message; };
    const Case cases[] = {
        {"GRAB 96\r\n", "ERROR!: You didn't define the height of your font!\n"
                        "Your scriptfile needs to say 'GRAB <amt>,<height>,<asciistart>'"},
        {"GRAB 1,40000,0\r\n", "ERROR!: The height of your font is too big!"},
    };
    for (const Case& k : cases) {
        Line(k.line);
        Stop s = Run([] { GrabFont(FONTTYPE); });
        EXPECT_EQ(s.status, 1) << k.line;
        EXPECT_NE(s.out.find(k.message), std::string::npos) << s.out;
    }
    // A first code of 40000 is -25536 in 16 bits: refused like too many characters.
    Line("GRAB 1,8,40000\r\n");
    Stop s = Run([] { GrabFont(FONTTYPE); });
    EXPECT_EQ(s.status, 1);
    EXPECT_NE(s.out.find("at ASCII -25536 and grabbing 1 chars! TOO MUCH!"), std::string::npos) << s.out;
}

TEST_F(FontTest, NineFontsOfAKindAndNoMore) {
    Row(16, 8, {8});
    Line("GRAB 1,8,0\r\n");
    for (int i = 0; i < 9; i++) GrabFont(FONTTYPE);
    EXPECT_EQ(Data[0].num, 9);
    EXPECT_EQ(FontOffs[9], 9 * (770 + 8));
    Stop s = Run([] { GrabFont(FONTTYPE); });
    EXPECT_EQ(s.status, 1);
    EXPECT_NE(s.out.find("ERROR!: You can't grab more than 9 FONTs in one run!"), std::string::npos) << s.out;
    EXPECT_EQ(Data[0].num, 9);
}

TEST_F(FontTest, MaskedFontNeedsAMaskScreen) {
    Row(16, 8, {8});
    Line("GRAB 1,8,0\r\n");
    Stop s = Run([] { GrabFont(FONTMTYPE); });
    EXPECT_EQ(s.status, 1);
    EXPECT_NE(s.out.find("You haven't loaded a mask screen for FONTM yet!"), std::string::npos) << s.out;
}

TEST_F(FontTest, WidthAbove127IsRefused) {
    Pixel(lbmscreen, 16 + 127, 24, 1);
    Line("GRAB 1,8,0\r\n");
    GrabFont(FONTTYPE);
    EXPECT_EQ(Chunk()[514], 127);

    std::memset(Data, 0, sizeof Data);
    Screen('E');
    Pixel(lbmscreen, 16 + 128, 24, 1);
    Stop s = Run([] { GrabFont(FONTTYPE); });
    EXPECT_EQ(s.status, 1);
    EXPECT_NE(s.out.find("ERROR!: FONT char 0 is 128 pixels wide; 127 is the most!"), std::string::npos)
        << s.out;
}

TEST_F(FontTest, MarkRowsBelowTheScreenHoldNoMarks) {
    // Height 180: the second text row (y = 200) has its mark row at 380, far
    // below a 200-line screen; it is not read and the grab stops with what it found.
    Row(16, 180, {8});
    Line("GRAB 2,180,0\r\n");
    Stop s = Run([] { GrabFont(FONTTYPE); });
    EXPECT_EQ(s.status, 1);
    EXPECT_NE(s.out.find("only find 1!"), std::string::npos) << s.out;
}

TEST_F(FontTest, AFontLargerThanTheBufferStopsBeforeItIsWritten) {
    // VGA characters of 120 x 150 bytes: the first stays below the buffer's
    // flush level, the second would end past its end.
    Screen('V');
    Row(16, 150, {120, 120});
    bufmax = 30000;
    databuffer.assign(size_t(bufmax), 0);
    Line("GRAB 2,150,0\r\n");
    Stop s = Run([] { GrabFont(FONTTYPE); });
    EXPECT_EQ(s.status, 1);
    EXPECT_NE(s.out.find("ERROR!: The VGA data buffer is too small!\nContact Zelvane for a full refund!\n"),
              std::string::npos)
        << s.out;
    EXPECT_EQ(databuffer.size(), size_t(bufmax));
    EXPECT_EQ(offset, 770 + 120 * 150);
    EXPECT_EQ(Data[0].num, 0);
}

}  // namespace
}  // namespace tilmak::testing_items

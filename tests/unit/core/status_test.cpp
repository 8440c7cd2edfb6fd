/*
 * Checks the status screen at three levels: the stored 80 by 25 image, the text screen after it is
 * drawn and filled in, and the pixel picture made from that screen. DispStatusScreen copies in the
 * frame and labels, prints version and adapter, and leaves the message window set; UpdateWindow
 * later prints the totals beside their labels. In between, cprintf also refreshes the two length
 * fields from the globals oldlen and currentlen. Tests that change the totals set them back to
 * zero afterwards.
 */
#include <cstring>

#include "console_fixture.h"
#include "core/statusimage.h"
#include "output/finish.h"
#include "platform/font8x16.h"

namespace tilmak::test {

using StatusScreen = ConsoleTest;

// Each cell takes two bytes, the character and then its attribute, row after row, with columns and
// rows counted from 1. Cell (35,2) is at (80 + 34) * 2 = 228, and its attribute at 229.
static uint8_t ImgCh(int col, int row) { return StatusImage[size_t(((row - 1) * 80 + col - 1) * 2)]; }
static uint8_t ImgAttr(int col, int row) { return StatusImage[size_t(((row - 1) * 80 + col - 1) * 2 + 1)]; }
static std::string ImgText(int col, int row, size_t n) {
    std::string s;
    for (size_t i = 0; i < n; i++) s += char(ImgCh(col + int(i), row));
    return s;
}

TEST(StatusImage, FrameAndColours) {
    // The four rows that carry a horizontal double line: the top, two dividers that join the
    // sides, and the bottom.
    struct { int row; uint8_t left, mid, right; } frames[] = {
        {1, 0xC9, 0xCD, 0xBB}, {7, 0xCC, 0xCD, 0xB9}, {20, 0xCC, 0xCD, 0xB9}, {23, 0xC8, 0xCD, 0xBC}};
    for (auto f : frames) {
        EXPECT_EQ(ImgCh(1, f.row), f.left) << f.row;
        EXPECT_EQ(ImgCh(80, f.row), f.right) << f.row;
        for (int c = 2; c <= 79; c++) ASSERT_EQ(ImgCh(c, f.row), f.mid) << f.row << "," << c;
    }
    for (int row : {2, 3, 4, 5, 6, 8, 13, 19, 21, 22}) {
        EXPECT_EQ(ImgCh(1, row), 0xBA) << row;
        EXPECT_EQ(ImgCh(80, row), 0xBA) << row;
    }
    // 1Fh is white on blue for the framed part, and 07h is grey on black for the two rows below
    // it.
    for (int row = 1; row <= 25; row++)
        for (int c = 1; c <= 80; c++) ASSERT_EQ(ImgAttr(c, row), row <= 23 ? 0x1F : 0x07) << row << "," << c;
    for (int row = 24; row <= 25; row++)
        for (int c = 1; c <= 80; c++) ASSERT_EQ(ImgCh(c, row), ' ');
    // Rows 8 to 19 are where messages are written later, so the image must leave them blank.
    for (int row = 8; row <= 19; row++)
        for (int c = 2; c <= 79; c++) ASSERT_EQ(ImgCh(c, row), ' ') << row << "," << c;
}

TEST(StatusImage, LabelsStartAtTheirColumns) {
    struct { int col, row; const char* text; } labels[] = {
        {35, 2, "Multi-Videomode,Multi-Format Graphic Grabber"},
        {35, 4, "Version:"},
        {35, 5, "Video Mode:"},
        {35, 6, "Number of graphic chunks:"},
        {2, 21, "Original Length of graphics:"},
        {46, 21, "Compressed length:"},
        {2, 22, "Number of SPARSE tiles:"},
        {46, 22, "SPARSE bytes:"},
    };
    for (auto l : labels) {
        EXPECT_EQ(ImgText(l.col, l.row, std::strlen(l.text)), l.text);
        // A label at column 2 touches the frame, so its left neighbour is the border character and
        // no blank.
        if (l.col > 2) {
            EXPECT_EQ(ImgCh(l.col - 1, l.row), uint8_t(0x20)) << l.text;
        }
    }
    EXPECT_NE(ImgCh(35, 3), ' ');  // the credit line
}

TEST(StatusImage, BlockLettersCastAShadowToTheRightOfEachStroke) {
    int blocks = 0;
    for (int row = 2; row <= 6; row++) {
        EXPECT_EQ(ImgCh(34, row), ' ');
        for (int c = 2; c <= 33; c++) {
            uint8_t ch = ImgCh(c, row);
            ASSERT_TRUE(ch == 0xDB || ch == 0xB1 || ch == ' ') << row << "," << c;
            // The two neighbour checks together make the shadow exactly one cell wide: a full
            // block (DBh) is followed by a block or a shade, and a shade (B1h) stands directly
            // after a block. As column 34 is blank, a block in column 33 would fail for want of
            // its shadow.
            if (ch == 0xDB) {
                blocks++;
                uint8_t right = ImgCh(c + 1, row);
                EXPECT_TRUE(right == 0xDB || right == 0xB1) << row << "," << c;
            }
            if (ch == 0xB1) {
                EXPECT_EQ(ImgCh(c - 1, row), 0xDB) << row << "," << c;
            }
        }
    }
    // Without a minimum, an area of blanks alone would pass every check in the loop.
    EXPECT_GT(blocks, 40);
}

TEST_F(StatusScreen, DrawPrintsVersionAndAdapterThenSetsTheMessageWindow) {
    settext();
    textcolor(14);
    textbackground(1);
    // The second and third rounds start with the small message window left by the round before, so
    // this also shows that drawing does not depend on the window in force.
    for (char f : {'C', 'E', 'V'}) {
        format = f;
        DispStatusScreen();
        // The values start right after their labels: "Version:" has 8 characters from column 35,
        // giving 43, and "Video Mode:" has 11, giving 46.
        EXPECT_EQ(Text(43, 4, 4), "0.40");
        // Yellow on blue comes from the colours set above; the image's own attribute here would be
        // 1Fh.
        EXPECT_EQ(Attr(43, 4), 0x1E);
        EXPECT_EQ(Text(46, 5, 3), std::string(1, f) + "GA");
        EXPECT_EQ(Attr(46, 5), 0x1E);
        EXPECT_EQ(Ch(47 + 2, 5), ' ');
        EXPECT_EQ(Ch(1, 1), 0xC9);
        EXPECT_EQ(pc::textWindow.left, 2);
        EXPECT_EQ(pc::textWindow.top, 8);
        EXPECT_EQ(pc::textWindow.right, 78);
        EXPECT_EQ(pc::textWindow.bottom, 19);
        // The cursor is kept in screen coordinates, so the window's first cell is (2,8) and not
        // (1,1).
        EXPECT_EQ(pc::cursorX, 2);
        EXPECT_EQ(pc::cursorY, 8);
    }
}

TEST_F(StatusScreen, TotalsGoRightAfterTheirLabels) {
    // Sparse bytes are four for each sparse tile, cut to 16 bits and shown signed: 8192 * 4 =
    // 32768 shows as -32768, 16384 * 4 = 65536 as 0, and 10000 * 4 = 40000 as -25536. The original
    // length prints unsigned, so a value with all bits set shows as 4294967295.
    struct Case {
        uint16_t chunks, sparse;
        int32_t old, cur;
        const char *chunksText, *oldText, *curText, *sparseText, *bytesText;
    } cases[] = {
        {12, 3, 4096, 1500, "12", "4096", "1500", "3", "12"},
        // 16-bit values print signed; the sparse bytes wrap in 16 bits first.
        {40000, 8192, 100000, 65535, "-25536", "100000", "65535", "8192", "-32768"},
        {65535, 16384, 0, 0, "-1", "0", "0", "16384", "0"},
        {0, 10000, int32_t(0xFFFFFFFF), 7, "0", "4294967295", "7", "10000", "-25536"},
    };
    for (const Case& c : cases) {
        settext();
        textcolor(14);
        textbackground(1);
        DispStatusScreen();
        numall = c.chunks;
        allsparse = c.sparse;
        oldlen = c.old;
        currentlen = c.cur;
        UpdateWindow();
        // One cell more than the number is compared, so a stray digit or sign after it would be
        // noticed.
        EXPECT_EQ(Text(60, 6, std::strlen(c.chunksText) + 1), std::string(c.chunksText) + " ");
        EXPECT_EQ(Text(30, 21, std::strlen(c.oldText) + 1), std::string(c.oldText) + " ");
        EXPECT_EQ(Text(64, 21, std::strlen(c.curText) + 1), std::string(c.curText) + " ");
        EXPECT_EQ(Text(25, 22, std::strlen(c.sparseText) + 1), std::string(c.sparseText) + " ");
        EXPECT_EQ(Text(59, 22, std::strlen(c.bytesText) + 1), std::string(c.bytesText) + " ");
        EXPECT_EQ(Attr(59, 22), 0x1E);
        EXPECT_EQ(Text(46, 22, 13), "SPARSE bytes:");
        // UpdateWindow leaves the full screen as the window, so text written afterwards no longer
        // stays inside the message area.
        EXPECT_EQ(pc::textWindow.left, 1);
        EXPECT_EQ(pc::textWindow.right, 80);
        EXPECT_EQ(pc::textWindow.bottom, 25);
    }
    numall = allsparse = 0;
    oldlen = currentlen = 0;
}

}  // namespace tilmak::test

namespace tilmak::test {

// The text screen as the window and snapshots draw it, in the 8x16 font.
TEST_F(StatusScreen, TextPictureUsesTheFontAndTheTextColours) {
    settext();
    textcolor(14);
    textbackground(1);
    format = 'V';
    DispStatusScreen();
    // 80 columns of 8 pixels and 25 rows of 16 give the 640 by 400 picture, stored line by line.
    std::vector<uint32_t> px = pc::TextToRGB(false);
    ASSERT_EQ(px.size(), 640u * 400u);
    auto at = [&](int x, int y) { return px[size_t(y) * 640 + size_t(x)]; };
    // Cell (1,1) is C9h white on blue: blank above the line, white on it.
    EXPECT_EQ(at(0, 0), pc::egaPalette[1]);
    int lit = 0;
    for (int y = 0; y < 16; y++)
        for (int x = 0; x < 8; x++) {
            // The highest bit of a font byte is the leftmost pixel.
            bool on = pc::font8x16[0xC9][y] & (0x80 >> x);
            ASSERT_EQ(at(x, y), on ? pc::egaPalette[15] : pc::egaPalette[1]) << x << "," << y;
            lit += on;
        }
    // Guards against an empty glyph, for which the comparison above would pass with background
    // alone.
    EXPECT_GT(lit, 10);
    // A block of the name is all foreground; the adapter in yellow.
    for (int y = 16; y < 32; y++) EXPECT_EQ(at(8, y), pc::egaPalette[15]);
    int yellow = 0;
    for (int y = 4 * 16 + 0; y < 5 * 16; y++)
        for (int x = 45 * 8; x < 48 * 8; x++) yellow += at(x, y) == pc::egaPalette[14];
    EXPECT_GT(yellow, 20);
    // Rows 24 and 25 are black; the cursor shows as an underline when asked.
    EXPECT_EQ(at(0, 23 * 16 + 8), pc::egaPalette[0]);
    std::vector<uint32_t> withCursor = pc::TextToRGB(true);
    // The cursor line is the last of the cell's 16 pixel lines. For the cursor at (2,8) that is x
    // = 8, y = 7 * 16 + 15 = 127.
    int cx = (pc::cursorX - 1) * 8, cy = (pc::cursorY - 1) * 16 + 15;
    // In the colour of the character under it, as the PC draws it.
    EXPECT_EQ(withCursor[size_t(cy) * 640 + size_t(cx)], pc::egaPalette[Attr(pc::cursorX, pc::cursorY) & 0x0F]);
    EXPECT_EQ(px[size_t(cy) * 640 + size_t(cx)], pc::egaPalette[1]);
}

TEST(Font, PrintableGlyphsAreDrawnAndDistinct) {
    for (int c = 0x21; c < 0x7F; c++) {
        int lit = 0;
        for (int y = 0; y < 16; y++) lit += __builtin_popcount(pc::font8x16[c][y]);
        EXPECT_GT(lit, 1) << c;
        // Comparing only with lower codes covers each pair once.
        for (int d = 0x21; d < c; d++) EXPECT_NE(std::memcmp(pc::font8x16[c], pc::font8x16[d], 16), 0) << c << " " << d;
    }
    for (int y = 0; y < 16; y++) {
        EXPECT_EQ(pc::font8x16[uint8_t(' ')][y], 0);
        EXPECT_EQ(pc::font8x16[0xDB][y], 0xFF);
    }
}

}  // namespace tilmak::test

namespace tilmak::test {

// While the output stage writes in the message window, the two lengths
// follow it; the final totals land in the same places.
TEST_F(StatusScreen, LengthsFollowTheOutputStage) {
    settext();
    textcolor(14);
    textbackground(1);
    DispStatusScreen();
    // Zero lengths must be in place before the first write, since each cprintf in the window may
    // bring the fields up to date.
    oldlen = currentlen = 0;
    cprintf("FONTs    grabbed: 1\n\r");
    EXPECT_EQ(Text(30, 21, 3), "   ");  // nothing coded yet: the fields stay blank
    oldlen = 1360;
    currentlen = 4;
    // The write itself triggers the refresh; nothing calls UpdateWindow yet.
    cprintf("1");
    EXPECT_EQ(Text(30, 21, 5), "1360 ");
    EXPECT_EQ(Text(64, 21, 2), "4 ");
    EXPECT_EQ(Attr(30, 21), 0x1E);
    currentlen = 341;
    cprintf("2");
    EXPECT_EQ(Text(64, 21, 4), "341 ");
    // Progress writes are no lines of the message window.
    int x = pc::cursorX, y = pc::cursorY;
    currentlen = 345;
    cprintf("3");
    // The refresh writes at row 21, outside the message window, and must bring the cursor back so
    // that the next digit follows the last. That is also why the output shows "123" as one line.
    EXPECT_EQ(pc::cursorY, y);
    EXPECT_EQ(pc::cursorX, x + 1);
    numall = 2;
    UpdateWindow();
    EXPECT_EQ(Text(64, 21, 4), "345 ");
    ConsoleShutdown();
    EXPECT_EQ(Output(),
              "FONTs    grabbed: 1\n123\nNumber of graphic chunks:2\nOriginal Length of graphics:1360\n"
              "Compressed length:345\nNumber of SPARSE tiles:0\nSPARSE bytes:0\n");
    numall = 0;
    oldlen = currentlen = 0;
}

}  // namespace tilmak::test

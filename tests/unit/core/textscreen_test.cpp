#include "console_fixture.h"

namespace tilmak::test {

using TextScreen = ConsoleTest;

TEST_F(TextScreen, LineFeedKeepsTheColumnAndReturnGoesToTheWindowsLeft) {
    settext();
    window(10, 5, 30, 8);
    cprintf("ab\ncd");
    EXPECT_EQ(Text(10, 5, 2), "ab");
    EXPECT_EQ(Text(12, 6, 2), "cd");  // line feed alone: same column
    cprintf("\rX");
    EXPECT_EQ(Ch(10, 6), 'X');
    EXPECT_EQ(pc::TextWhereX(), 2);
    EXPECT_EQ(pc::TextWhereY(), 2);
}

TEST_F(TextScreen, WritingWrapsAtTheWindowsRightEdgeAndScrollsOnlyTheWindow) {
    settext();
    // Marks just outside the window must survive the scroll.
    window(1, 1, 80, 25);
    gotoxy(9, 6);
    cprintf("L");
    gotoxy(14, 6);
    cprintf("R");
    gotoxy(10, 9);
    cprintf("B");
    textbackground(1);
    window(10, 5, 13, 8);  // 4 columns, 4 rows
    cprintf("1234");       // fills the row: the cursor wraps at once
    EXPECT_EQ(pc::cursorX, 10);
    EXPECT_EQ(pc::cursorY, 6);
    cprintf("5678abcdefgh");  // rows 6, 7, 8, and the last wrap scrolls
    EXPECT_EQ(Text(10, 5, 4), "5678");
    EXPECT_EQ(Text(10, 6, 4), "abcd");
    EXPECT_EQ(Text(10, 7, 4), "efgh");
    EXPECT_EQ(Text(10, 8, 4), "    ");
    EXPECT_EQ(Attr(10, 8), 0x17);  // the new line takes the current colours
    EXPECT_EQ(pc::cursorY, 8);
    EXPECT_EQ(Ch(9, 6), 'L');
    EXPECT_EQ(Ch(14, 6), 'R');
    EXPECT_EQ(Ch(10, 9), 'B');
    EXPECT_EQ(Ch(10, 4), ' ');
}

TEST_F(TextScreen, LineFeedOnTheLastRowScrolls) {
    settext();
    window(2, 8, 78, 19);
    for (int i = 0; i < 12; i++) cprintf("line %d\n\r", i);
    // Twelve rows, twelve line feeds: the first line has gone.
    EXPECT_EQ(Text(2, 8, 6), "line 1");
    EXPECT_EQ(Text(2, 18, 7), "line 11");
    EXPECT_EQ(Text(2, 19, 6), "      ");
}

TEST_F(TextScreen, GotoxyCountsInsideTheWindowAndIgnoresPlacesOutsideIt) {
    settext();
    window(2, 8, 78, 19);
    gotoxy(30, 3);
    EXPECT_EQ(pc::cursorX, 31);
    EXPECT_EQ(pc::cursorY, 10);
    struct { int x, y; } outside[] = {{0, 1}, {1, 0}, {78, 1}, {1, 13}};
    for (auto p : outside) {
        gotoxy(p.x, p.y);
        EXPECT_EQ(pc::cursorX, 31) << p.x << "," << p.y;
        EXPECT_EQ(pc::cursorY, 10) << p.x << "," << p.y;
    }
    gotoxy(77, 12);
    EXPECT_EQ(pc::cursorX, 78);
    EXPECT_EQ(pc::cursorY, 19);
}

TEST_F(TextScreen, InvalidWindowsAreIgnored) {
    settext();
    window(2, 8, 78, 19);
    struct { int l, t, r, b; } bad[] = {{0, 1, 80, 25}, {1, 0, 80, 25}, {1, 1, 81, 25}, {1, 1, 80, 26}, {10, 1, 9, 25}, {1, 10, 80, 9}};
    for (auto w : bad) {
        window(w.l, w.t, w.r, w.b);
        EXPECT_EQ(pc::textWindow.left, 2);
        EXPECT_EQ(pc::textWindow.bottom, 19);
    }
}

TEST_F(TextScreen, ClearsUseTheCurrentColours) {
    settext();
    window(1, 1, 80, 25);
    cprintf("%s", std::string(80, 'x').c_str());  // row 1 full
    textcolor(14);
    textbackground(1);
    EXPECT_EQ(pc::textAttr, 0x1E);
    window(5, 1, 20, 3);
    gotoxy(3, 1);
    clreol();
    EXPECT_EQ(Text(5, 1, 2), "xx");
    EXPECT_EQ(Text(7, 1, 14), std::string(14, ' '));
    EXPECT_EQ(Attr(7, 1), 0x1E);
    EXPECT_EQ(Ch(21, 1), 'x');
    clrscr();
    EXPECT_EQ(Ch(5, 1), ' ');
    EXPECT_EQ(Attr(20, 3), 0x1E);
    EXPECT_EQ(Ch(4, 1), 'x');
    EXPECT_EQ(pc::cursorX, 5);
    EXPECT_EQ(pc::cursorY, 1);
    // Colours: the foreground takes the blink bit, the background three bits.
    textcolor(0x8C);
    textbackground(0x0F);
    EXPECT_EQ(pc::textAttr, 0xFC);
}

TEST_F(TextScreen, StandardOutputIsTheTeletypeAtTheCursor) {
    settext();
    DispStatusScreen();
    window(1, 1, 79, 24);
    gotoxy(1, 24);
    StdPrintf("ab\tc\nd");
    // Cells keep their colours; tab to column 9; "\n" is CR LF.
    EXPECT_EQ(Text(1, 24, 9), "ab      c");
    EXPECT_EQ(Attr(1, 24), 0x07);
    EXPECT_EQ(Ch(1, 25), 'd');
    EXPECT_EQ(pc::cursorX, 2);
    // Past column 80 and the last row, the whole screen scrolls up.
    StdPrintf("%s", std::string(79, 'z').c_str());
    EXPECT_EQ(pc::cursorY, 25);
    EXPECT_EQ(pc::cursorX, 1);
    EXPECT_EQ(Ch(1, 24), 'd');
    EXPECT_EQ(Ch(80, 24), 'z');
    EXPECT_EQ(Ch(1, 1), 0xBA);  // row 2 of the status screen is now row 1
    EXPECT_EQ(Ch(1, 25), ' ');
    EXPECT_EQ(Attr(1, 25), 0x07);
}

TEST_F(TextScreen, ModeSwitchesFollowThePlaneCount) {
    struct { int planes, mode; } table[] = {{2, 0x04}, {4, 0x0D}, {8, 0x13}};
    for (auto t : table) {
        settext();
        videomode(t.planes);
        EXPECT_EQ(pc::biosMode, t.mode);
    }
    for (int planes : {0, 1, 3, 16}) {
        settext();
        videomode(planes);
        EXPECT_EQ(pc::biosMode, 3) << planes;
    }
}

TEST_F(TextScreen, TextInGraphicsModesNeverTouchesCgaMemory) {
    settext();
    videomode(2);
    pc::WriteB800(0, 0x55);
    DispStatusScreen();
    gotoxy(1, 1);
    cprintf("text");
    StdPrintf("more");
    EXPECT_EQ(pc::segB800[0], 0x55);
    EXPECT_EQ(pc::segB800[2], 0x00);
    settext();  // and back in text mode the screen is blank
    EXPECT_EQ(pc::segB800[0], ' ');
    EXPECT_EQ(pc::segB800[1], 0x07);
}

}  // namespace tilmak::test

/*
 * Checks what reaches standard output as plain text while the program draws on its emulated text
 * screen. Text written with cprintf is gathered by screen row and comes out as one line when the
 * cursor leaves that row or the console shuts down, whereas StdPrintf text passes through with its
 * own tabs and line ends. The tests set text mode first, mostly draw the status screen to get its
 * message window, then write and compare Output(). The totals and settings they change are
 * globals, so they are put back at the end.
 */
#include <cstdio>

#include "console_fixture.h"
#include "output/finish.h"
#include "output/headers.h"
#include "support/scratchdir.h"

namespace tilmak::test {

using PlainOutput = ConsoleTest;

TEST_F(PlainOutput, EachFinishedWindowLineOnce) {
    settext();
    DispStatusScreen();
    cprintf("first line\n\r");
    // No line feed yet, so this waits and joins the next write into one line.
    cprintf("second");
    cprintf(" part\n\r");
    cprintf("\n\r");  // nothing written on it: no line
    EXPECT_EQ(Output(), "first line\nsecond part\n");
    // Overwriting a line reports it again when the cursor leaves it.
    cprintf("FONTs    grabbed: 3\n\rPICs     grabbed: 0");
    // Leaving row 5 by gotoxy reports the PICs line just as a line feed would. Row 4 still holds
    // the FONTs text, so the new text from column 30 on becomes part of that same line.
    gotoxy(30, 4);
    cprintf("Compressing...");
    gotoxy(44, 4);
    cprintf("1");
    // Moves within a row report nothing, so the progress digits 1 and 2 never appear in the
    // output.
    gotoxy(44, 4);
    cprintf("2");
    gotoxy(30, 4);
    cprintf("Compressed %lu to %lu.", 100ul, 50ul);
    clreol();
    cprintf("\n\r");
    ConsoleShutdown();
    EXPECT_EQ(Output(),
              "first line\nsecond part\nFONTs    grabbed: 3\nPICs     grabbed: 0\n"
              "FONTs    grabbed: 3          Compressed 100 to 50.\n");
}

TEST_F(PlainOutput, TheLastLineComesOutAtShutdown) {
    settext();
    DispStatusScreen();
    // The leading line feed leaves an empty row, which gives no line. The text itself has no line
    // feed after it, so only the shutdown brings it out.
    cprintf("\r\nGrabbing from %s - %s", "TILE16", "TILESE.LBM");
    clreol();
    EXPECT_EQ(Output(), "");
    ConsoleShutdown();
    EXPECT_EQ(Output(), "Grabbing from TILE16 - TILESE.LBM\n");
}

TEST_F(PlainOutput, StatusFieldsAreNoLinesButTheTotalsAre) {
    settext();
    DispStatusScreen();  // prints version and adapter outside the window
    numall = 5;
    oldlen = 1000;
    currentlen = 600;
    allsparse = 2;
    UpdateWindow();
    ConsoleShutdown();
    EXPECT_EQ(Output(),
              "Number of graphic chunks:5\nOriginal Length of graphics:1000\nCompressed length:600\n"
              "Number of SPARSE tiles:2\nSPARSE bytes:8\n");
    // These totals are globals that outlive the test, so they go back to zero for the tests that
    // follow.
    numall = allsparse = 0;
    oldlen = currentlen = 0;
}

TEST_F(PlainOutput, TheObjLineIsItsTextAlone) {
    test::WriteWholeFile("EGAHEAD.ABC", std::string(30, '\1'));
    test::WriteWholeFile("EGADICT.ABC", std::string(1024, '\2'));
    std::snprintf(ext, sizeof ext, "ABC");
    genobj = 1;
    settext();
    DispStatusScreen();
    // The output stage leaves its last section's line on the window's last row.
    for (int row = 1; row < 12; row++) cprintf("line %d\n\r", row);
    cprintf("MISC DATA import: %d", 2);
    gotoxy(30, 12);
    cprintf("Compressed %lu to %lu.", 1008ul, 796ul);
    UpdateWindow();
    // Marks where the earlier lines and totals end, so that only what CreateOBJs and the shutdown
    // add is compared.
    const size_t before = Output().size();
    CreateOBJs();
    ConsoleShutdown();
    genobj = 0;
    ext[0] = 0;
    EXPECT_EQ(Output().substr(before), "OBJ files created.\n");
    // The status screen keeps what the line did not overwrite.
    EXPECT_EQ(Text(1, 19, 23), "\xBAOBJ files created.2   ");
}

TEST_F(PlainOutput, StandardOutputIsWrittenAsIs) {
    settext();
    clrscr();
    // The text and the format each bring a line feed; the second one leaves an empty row, so only
    // one line comes out.
    cprintf("%s\r\n", "TILMAK v0.40 banner\n\r");
    StdPrintf("Expected format: TILMAK <format> [options] <filename>\n");
    StdPrintf("<format>\t= -E for EGA, -V for VGA graphics mode, -C for CGA.\n");
    StdPrintf("\t\t  you happen to have more than %d objects combined.\n", 6000);
    ConsoleShutdown();
    EXPECT_EQ(Output(),
              "TILMAK v0.40 banner\n"
              "Expected format: TILMAK <format> [options] <filename>\n"
              "<format>\t= -E for EGA, -V for VGA graphics mode, -C for CGA.\n"
              "\t\t  you happen to have more than 6000 objects combined.\n");
}

TEST_F(PlainOutput, TextPutAtTheStartOfARowBeginsALine) {
    settext();
    videomode(4);
    // The label of each LOAD, printed at the bottom row of the graphics screen.
    for (const char* name : {"A.LBM", "B.LBM"}) {
        // Neither label ends in a line feed. Starting again at column 1 closes the first label as
        // a line, and the shutdown closes the second.
        gotoxy(1, 24);
        StdPrintf("%s - %s", "TILE16", name);
    }
    ConsoleShutdown();
    EXPECT_EQ(Output(), "TILE16 - A.LBM\nTILE16 - B.LBM\n");
}

TEST_F(PlainOutput, CharactersOutsideAsciiBecomeUtf8) {
    settext();
    // In code page 437, C9h is the double-line corner and 01h the smiling face; each turns into
    // its Unicode character.
    cprintf("a\xC9\x01z\n");
    EXPECT_EQ(Output(), "a\u2554\u263Az\n");
}

}  // namespace tilmak::test

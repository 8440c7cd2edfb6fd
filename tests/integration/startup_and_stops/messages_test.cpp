// Every stop of start-up and of the interpreter: its message as the last
// thing printed, and exit status 1.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "support/ilbm_writer.h"
#include "support/run_tilmak.h"

namespace tilmak::test {
namespace {

// Takes its string by value, so the caller's copy stays whole. Check trims both the output and the
// expected text, so a row's message may be written with or without its final line end. Only LF, CR
// and blanks go, and only from the end: a CR LF inside a message survives. The empty test must
// come before back(), which is undefined on an empty string.
std::string TrimEnd(std::string s) {
    while (!s.empty() && (s.back() == '\n' || s.back() == '\r' || s.back() == ' ')) s.pop_back();
    return s;
}

// The size test comes first because the sizes are unsigned: with output shorter than the tail, the
// subtraction would wrap to a huge position and compare would throw instead of returning false. An
// empty tail matches whatever the output is.
bool EndsWith(const std::string& s, const std::string& tail) {
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// Builds a screen file in memory and returns its bytes as a string, the form the file maps of the
// cases take. The iterator pair keeps 0 bytes, which a C string would cut off.
std::string Screen(int planes, int width = 320, int height = 200) {
    IlbmOptions o;
    o.planes = planes;
    // 8 planes are written as a PBM, 2 and 4 as a plain ILBM. The VGA screens of these tests are
    // therefore PBM files, and so is an 8-plane screen used as the wrong depth on EGA.
    o.pbm = planes == 8;
    auto b = MakeILBM(MakePicture(width, height, 0), o);
    return std::string(b.begin(), b.end());
}

// The tables fill this by position, so the order of the fields is fixed. The last two have
// defaults and most rows stop after message; a row that sets noScript must still write {} or a map
// for files before it.
struct Case {
    const char* what;
    std::vector<std::string> args;   // the script T.SCR is added at the end unless noScript
    std::string script;
    std::string message;             // the last text printed
    // File name to contents, written into the run's folder before the start. A name with a slash,
    // such as dir/x or data/x, is there to make a folder; the scripts and arguments then name it
    // in upper case, as DIR or DATA.
    std::map<std::string, std::string> files = {};
    // When true, args go to the program as they stand: no T.SCR is written and the script field is
    // not used. It serves the rows that test the script name itself, or the lack of one.
    bool noScript = false;
};

// Check puts a file under each of these names in the folder before the run and expects none of
// them after it. A work file missing from this list would not be looked for.
const char* const kTmpNames[] = {"FONT.TMP",   "FONTM.TMP",   "TILE8.TMP",  "TILE8M.TMP",
                                 "TILE16.TMP", "TILE16M.TMP", "TILE32.TMP", "TILE32M.TMP",
                                 "PIC.TMP",    "PICM.TMP",    "SPRITE.TMP"};

// Runs one row in a folder of its own and checks three things: exit status 1, the message as the
// end of standard output, and no .TMP file left. It suits only runs that must stop; a run that
// should succeed needs its own test, as LongestNamesAreAccepted has.
void Check(const Case& c) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    // Planted before the run, so even a stop in the options, long before a grab could make a .TMP
    // file, must delete what lies there under these names.
    for (const char* n : kTmpNames) dir.Write(n, "left over");
    for (const auto& [name, bytes] : c.files) dir.Write(name, bytes);
    // A copy, since the case is const and the script name has to be added behind its options.
    std::vector<std::string> args = c.args;
    if (!c.noScript) {
        dir.Write("T.SCR", c.script);
        args.push_back("T.SCR");
    }
    RunResult r = RunTilmak(dir.path(), args);
    EXPECT_EQ(r.status, 1);
    // Only the end of the output is compared, because other text may be printed before the
    // message. On a failure the whole output is shown.
    EXPECT_TRUE(EndsWith(TrimEnd(r.out), TrimEnd(c.message)))
        << "expected the last text to be: " << c.message << "\nstdout was:\n" << r.out;
    for (const char* n : kTmpNames) EXPECT_FALSE(dir.Exists(n)) << n;
}

const std::vector<std::string> EGA = {"-E", "-F"};

TEST(Messages, StartUp) {
    // A script that runs through without a stop, as LongestNamesAreAccepted shows with the same
    // text. A row that uses it can therefore only stop because of its arguments.
    const std::string ok = "BEGIN X\r\nEND\r\n";
    // The length rows go one over the limit: 64 letters where a script name may have 63, and 63
    // where the -PATH= value may have 62. Two rows show what is taken for a script name: NUMBER=5,
    // which has no dash, and -Q, which the message quotes as Q without its dash.
    Case cases[] = {
        {"no adapter", {"-F"}, ok, "The graphics type can ONLY be CGA,EGA or VGA!\n"},
        {"-X alone reports the adapter first", {"-X"}, ok, "The graphics type can ONLY be CGA,EGA or VGA!\n"},
        {"-X with EGA", {"-E", "-X"}, ok, "Can't munge non-VGA graphics!\n"},
        {"-X with CGA", {"-X", "-C"}, ok, "Can't munge non-VGA graphics!\n"},
        {"a mistyped option is the script name", {"-E", "-Q"}, "", "Having problems opening Q!", {}, true},
        {"no script name", {"-E"}, "", "Having problems opening !", {}, true},
        {"a folder is no script", {"-E", "DIR"}, "", "Having problems opening DIR!", {{"dir/x", ""}}, true},
        {"NUMBER=5 is a script name", {"-E", "NUMBER=5"}, "", "Having problems opening NUMBER=5!", {}, true},
        {"-PICS=0", {"-E", "-PICS=0"}, ok, "Not enough memory for Name arrays!"},
        {"-NUM=0", {"-E", "-NUM=0"}, ok, "Not enough memory for SPARSE table allocation!"},
        {"script name over 63 characters",
         {"-E", std::string(64, 'S')},
         "",
         "The script name '" + std::string(64, 'S') + "' is longer than 63 characters!",
         {},
         true},
        {"path over 62 characters",
         {"-E", "-PATH=" + std::string(63, 'P')},
         ok,
         "The -PATH= value '" + std::string(63, 'P') + "' is longer than 62 characters!"},
        {"unknown long option", {"-E", "--colour"}, ok, "I don't know the option --colour! (--help lists them all)"},
        {"--xms without a number", {"-E", "--xms=lots"}, ok,
         "The option --xms=lots needs a number of KB from 0 to 65535!"},
        {"--snapshots without a folder", {"-E", "--snapshots="}, ok,
         "The option --snapshots= needs the name of a folder!"},
    };
    for (const Case& c : cases) Check(c);
}

// The other side of the length rows in StartUp: a name of exactly 63 and a path of exactly 62 must
// pass. A limit moved by one fails either here or there. The folder of P's is not made, and the
// status must still be 0.
TEST(Messages, LongestNamesAreAccepted) {
    TempDir dir;
    std::string name(63, 'S');
    dir.Write(name, "BEGIN X\r\nEND\r\n");
    RunResult r = RunTilmak(dir.path(), {"-E", "-F", "-PATH=" + std::string(62, 'P'), name});
    EXPECT_EQ(r.status, 0) << r.out;
}

TEST(Messages, Script) {
    // Also serves as proof that a line was accepted. The rows for 31-character EXTERN names and
    // for an empty external file leave out END on purpose: reaching this message means the EXTERN
    // line before it caused no stop.
    const std::string noEnd = "You didn't put an END at the end of your script!";
    // One byte over the limit of 81920 that the message names.
    const std::string tooLarge(81921, 'x');
    std::string manyLumps = "BEGIN X\r\nSTART TILE8\r\n";
    // L0 to L100 are 101 lumps, one over the limit. Each is closed again, since a second LUMP
    // inside an open one stops with a different message. No END is added, so a limit that failed
    // to stop the run would show up as the message for a missing END.
    for (int i = 0; i < 101; i++) manyLumps += "LUMP L" + std::to_string(i) + "\r\nENDLUMP\r\n";
    std::string manyExterns = "BEGIN X\r\n";
    // N0 to N81 are 82 names for the same file, one over the limit of 81. The row has to supply
    // A.BIN, or the first line would already stop because the file cannot be found.
    for (int i = 0; i < 82; i++) manyExterns += "EXTERN N" + std::to_string(i) + ",A.BIN\r\n";
    std::string name31(31, 'N'), name32(32, 'N');
    // In the rows with an end-of-file mark (\x1A) an END does follow it, yet the missing END is
    // reported: what stands behind the mark is not read, even when the mark sits within a line.
    Case cases[] = {
        {"START before BEGIN", EGA, "START FONT\r\n", "You must first BEGIN!"},
        {"END before BEGIN", EGA, "END\r\n", "How can you END when you haven't even BEGUN?"},
        {"end of file at top level", EGA, "BEGIN X\r\n", noEnd},
        {"end of file in a section", EGA, "BEGIN X\r\nSTART PIC\r\n", noEnd},
        {"end-of-file mark", EGA, "BEGIN X\r\n\x1A\r\nEND\r\n", noEnd},
        {"end-of-file mark inside a top-level line", EGA, "BEGIN X\r\nFRAC 1\x1A\r\nEND\r\n", noEnd},
        {"empty script", EGA, "", noEnd},
        {"lone LF lines and no END", EGA, "BEGIN X\nSTART FONT\n", noEnd},
        {"lump open at END", EGA, "BEGIN X\r\nSTART TILE8\r\nLUMP A\r\nEND\r\n",
         "You didn't ENDLUMP before ENDing your script!"},
        {"ENDLUMP without LUMP", EGA, "BEGIN X\r\nSTART TILE8\r\nENDLUMP\r\nEND\r\n",
         "You can't ENDLUMP when one isn't started!"},
        {"101 lumps", EGA, manyLumps, "You can't have more than 100 LUMPs in a script!"},
        {"external file missing", EGA, "BEGIN X\r\nEXTERN A,NOPE.BIN\r\nEND\r\n",
         "The external file 'NOPE.BIN' cannot be found!"},
        {"external name is a folder", EGA, "BEGIN X\r\nEXTERN A,DATA\r\nEND\r\n",
         "The external file 'DATA' is a folder, not a data file!", {{"data/x", ""}}},
        {"82 external files", EGA, manyExterns, "You can't have more than 81 EXTERN files in a script!",
         {{"A.BIN", "a"}}},
        {"EXTERN without a file", EGA, "BEGIN X\r\nEXTERN PALDATA\r\nEND\r\n",
         "The EXTERN line for 'PALDATA' names no file!"},
        {"EXTERN with a comma and no file", EGA, "BEGIN X\r\nEXTERN PALDATA, .\r\nEND\r\n",
         "The EXTERN line for 'PALDATA' names no file!"},
        {"EXTERN with nothing", EGA, "BEGIN X\r\nEXTERN\r\nEND\r\n",
         "EXTERN needs a name and a file: EXTERN <name>,<file>!"},
        {"EXTERN name of 32", EGA, "BEGIN X\r\nEXTERN " + name32 + ",A.BIN\r\nEND\r\n",
         "The EXTERN name '" + name32 + "' is longer than 31 characters!", {{"A.BIN", "a"}}},
        {"EXTERN file name of 32", EGA, "BEGIN X\r\nEXTERN A," + name32 + "\r\nEND\r\n",
         "The EXTERN file name '" + name32 + "' is longer than 31 characters!"},
        {"EXTERN names of 31 are taken", EGA, "BEGIN X\r\nEXTERN " + name31 + "," + name31 + "\r\n", noEnd,
         {{name31, "a"}}},
        {"external file larger than the work buffer", EGA, "BEGIN X\r\nEXTERN A,BIG.BIN\r\nEND\r\n",
         "The external file 'BIG.BIN' is too large to read! The limit is 81920 bytes.", {{"BIG.BIN", tooLarge}}},
        {"an empty external file is no fault", EGA, "BEGIN X\r\nEXTERN A,E.BIN\r\n", noEnd, {{"E.BIN", ""}}},
        {"extension of 10", EGA, "BEGIN ABCDEFGHIJ\r\nEND\r\n",
         "The extension 'ABCDEFGHIJ' on the BEGIN line is longer than 4 characters!"},
        {"extension of 5", EGA, "BEGIN ABCDE\r\nEND\r\n",
         "The extension 'ABCDE' on the BEGIN line is longer than 4 characters!"},
        {"extension with a backslash", EGA, "BEGIN ..\\X\r\nEND\r\n",
         "The extension '..\\X' on the BEGIN line can't be part of a file name!"},
        {"extension with a slash", EGA, "BEGIN A/B\r\nEND\r\n",
         "The extension 'A/B' on the BEGIN line can't be part of a file name!"},
        {"extension with a colon", EGA, "BEGIN C:X\r\nEND\r\n",
         "The extension 'C:X' on the BEGIN line can't be part of a file name!"},
        {"extension with a tab", EGA, "BEGIN A\tB\r\nEND\r\n",
         "The extension 'A\tB' on the BEGIN line can't be part of a file name!"},
    };
    for (const Case& c : cases) Check(c);
}

TEST(Messages, StartWords) {
    // The word is shown as read: upper case, with the rest of the line and
    // its line end (a lone LF is read as CR LF).
    struct Word {
        const char* script;
        // The quoted word starts at column 7 of the line. In a bare START the letters fill columns
        // 1 to 5 and the CR column 6, so only the LF is left to quote.
        const char* message;
    } cases[] = {
        {"BEGIN X\r\nSTART sprite\r\nEND\r\n", "YOU CAN'T 'START SPRITE\r\n'!"},
        {"BEGIN X\nSTART tiles 8\nEND\n", "YOU CAN'T 'START TILES 8\r\n'!"},
        {"BEGIN X\r\nSTART\r\nEND\r\n", "YOU CAN'T 'START \n'!"},   // column 7 is the LF
        {"BEGIN X\r\nSTART PIC\r\nSTART ALT\r\nEND\r\n", "YOU CAN'T 'START ALT\r\n'!"},
    };
    for (const Word& c : cases) {
        SCOPED_TRACE(c.script);
        TempDir dir;
        dir.Write("T.SCR", c.script);
        RunResult r = RunTilmak(dir.path(), {"-E", "-F", "T.SCR"});
        EXPECT_EQ(r.status, 1);
        // The message needs no trimming here because it ends in '!. The CR LF it holds sits before
        // that, where TrimEnd does not reach.
        EXPECT_TRUE(EndsWith(TrimEnd(r.out), c.message)) << r.out;
    }
}

// The stop must name the lump that is still open, FIRST, and not the one being started. The
// message is checked in two parts, its opening up to that name and the closing '!'; the text
// between them is left open.
TEST(Messages, LumpTwice) {
    TempDir dir;
    dir.Write("T.SCR", "BEGIN X\r\nSTART TILE8\r\nLUMP FIRST\r\nLUMP SECOND\r\nEND\r\n");
    RunResult r = RunTilmak(dir.path(), {"-E", "-F", "T.SCR"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("You tried to start a LUMP before ending the current lump FIRST"), std::string::npos)
        << r.out;
    EXPECT_TRUE(EndsWith(TrimEnd(r.out), "!")) << r.out;
}

TEST(Messages, Screens) {
    // Each adapter takes one depth: EGA 4 planes, CGA 2, VGA 8. A row gets a wrong depth by
    // storing one adapter's screen under another's letter, such as the 2-plane one as AE.LBM.
    const std::string ega = Screen(4), cga = Screen(2), vga = Screen(8);
    // none
    Case cases[] = {
        {"a LOADER line is a LOAD", EGA, "BEGIN X\r\nSTART PIC\r\nLOADER X\r\nEND\r\n",
         "The ILBM file 'R XE.LBM' doesn't exist!"},
        {"main screen of the wrong depth", EGA, "BEGIN X\r\nSTART PIC\r\nLOAD A\r\nEND\r\n",
         "The screen 'AE.LBM' isn't an EGA screen!", {{"AE.LBM", cga}}},
        {"mask of the wrong depth is named", EGA, "BEGIN X\r\nSTART PICM\r\nLOAD A\r\nEND\r\n",
         "The screen 'AME.LBM' isn't an EGA screen!", {{"AE.LBM", ega}, {"AME.LBM", vga}}},
        {"CGA depth", {"-C", "-F"}, "BEGIN X\r\nSTART PIC\r\nLOAD A\r\nEND\r\n",
         "The screen 'AC.LBM' isn't a CGA screen!", {{"AC.LBM", ega}}},
        {"VGA depth", {"-V", "-F"}, "BEGIN X\r\nSTART PIC\r\nLOAD A\r\nEND\r\n",
         "The screen 'AV.LBM' isn't a VGA screen!", {{"AV.LBM", cga}}},
        {"masked tiles after an unmasked LOAD", EGA, "BEGIN X\r\nSTART TILE8\r\nLOAD A\r\nSTART ALT16M\r\nGRAB\r\nEND\r\n",
         "You haven't loaded a mask screen for TILEM yet!", {{"AE.LBM", ega}}},
        {"PICM after an unmasked LOAD", EGA, "BEGIN X\r\nSTART PIC\r\nLOAD A\r\nSTART PICM\r\nGRAB 0,0,1,1,P\r\nEND\r\n",
         "You haven't loaded a mask screen for PICM yet!", {{"AE.LBM", ega}}},
        {"FONTM after an unmasked LOAD", EGA, "BEGIN X\r\nSTART FONT\r\nLOAD A\r\nSTART FONTM\r\nGRAB 1,8,32\r\nEND\r\n",
         "You haven't loaded a mask screen for FONTM yet!", {{"AE.LBM", ega}}},
        {"SPRITES before any LOAD", EGA, "BEGIN X\r\nSTART SPRITES\r\nGRAB 0,0,1,1,0,0,0,0,S\r\nEND\r\n",
         "You haven't loaded a mask screen for SPRITES yet!"},
        {"tiles before any LOAD", EGA, "BEGIN X\r\nSTART ALT8\r\nGRAB\r\nEND\r\n",
         "You haven't loaded a screen for TILE8 yet!"},
        {"a font before any LOAD", EGA, "BEGIN X\r\nSTART FONT\r\nGRAB 1,8,32\r\nEND\r\n",
         "You haven't loaded a screen for FONT yet!"},
        {"screen name over 63 characters", EGA, "BEGIN X\r\nSTART PIC\r\nLOAD " + std::string(59, 'A') + "\r\nEND\r\n",
         "The screen name '" + std::string(59, 'A') + "E.LBM' is longer than 63 characters!"},
        {"mask name over 63 characters", EGA, "BEGIN X\r\nSTART PICM\r\nLOAD " + std::string(58, 'A') + "\r\nEND\r\n",
         "The screen name '" + std::string(58, 'A') + "ME.LBM' is longer than 63 characters!",
         {{std::string(58, 'A') + "E.LBM", ega}}},
    };
    // The name rows count the added letters. 59 A's and E.LBM make 64, one over the limit. With 58
    // the screen name is exactly 63 and passes, and the M of the mask name makes 64; that row
    // supplies the screen so that the run gets as far as the mask. LOADER X looks for 'R XE.LBM'
    // because the name is read from column 6, right after the place of the blank in LOAD.
    for (const Case& c : cases) Check(c);
}

// One screen and its mask: a LOAD that does not suit the adapter, or a grab
// from a pair that differs in width, height or planes, stops naming the file.
TEST(Messages, MaskScreensThatDoNotMatchTheirScreen) {
    struct Geometry {
        int planes, width, height;
    };
    struct Pair {
        const char* what;
        // Used twice: as the option and as the letter in the file names. 'C' gives -C, AC.LBM for
        // the screen and AMC.LBM for the mask.
        char adapter;
        const char* section;
        // Has to be the line that suits the section, since the kinds of section take different
        // arguments.
        const char* grab;
        Geometry screen, mask;
        std::string message;
    };
    // One GRAB line for each kind of section; the one for tiles serves both the TILE and the ALT
    // sections.
    const char* const font = "GRAB 1,8,32";
    const char* const pic = "GRAB 0,0,1,1,P";
    const char* const sprite = "GRAB 0,0,1,1,0,0,0,0,S";
    const char* const tiles = "GRAB 18";
    // The first rows have a depth the adapter does not take, and when both files are wrong the
    // screen is named before the mask. In the later rows both depths suit the adapter and only
    // width or height differs, some by just 8 pixels and in both directions, so neither a larger
    // nor a smaller mask may pass. Their message gives the mask first and its screen second.
    const Pair pairs[] = {
        {"EGA: an 8-plane screen", 'E', "PICM", pic, {8, 320, 200}, {4, 320, 200},
         "The screen 'AE.LBM' isn't an EGA screen!"},
        {"EGA: an 8-plane screen for masked tiles", 'E', "TILE16M", tiles, {8, 320, 200}, {4, 320, 200},
         "The screen 'AE.LBM' isn't an EGA screen!"},
        {"EGA: a 2-plane mask", 'E', "SPRITES", sprite, {4, 320, 200}, {2, 320, 200},
         "The screen 'AME.LBM' isn't an EGA screen!"},
        {"EGA: both wrong, the screen first", 'E', "FONTM", font, {2, 320, 200}, {8, 320, 200},
         "The screen 'AE.LBM' isn't an EGA screen!"},
        {"CGA: a 4-plane screen", 'C', "PICM", pic, {4, 320, 200}, {2, 320, 200},
         "The screen 'AC.LBM' isn't a CGA screen!"},
        {"CGA: a 4-plane mask", 'C', "ALT8M", tiles, {2, 320, 200}, {4, 320, 200},
         "The screen 'AMC.LBM' isn't a CGA screen!"},
        {"VGA: a 4-plane mask", 'V', "TILE32M", tiles, {8, 320, 200}, {4, 320, 200},
         "The screen 'AMV.LBM' isn't a VGA screen!"},
        {"EGA: 640x350 with a 320x200 mask", 'E', "PICM", pic, {4, 640, 350}, {4, 320, 200},
         "ERROR: The mask screen 'AME.LBM' is 320x200 with 4 planes, but its screen 'AE.LBM' is 640x350 with 4 "
         "planes!"},
        {"EGA: 328 wide with a 320-wide mask", 'E', "SPRITES", sprite, {4, 328, 200}, {4, 320, 200},
         "ERROR: The mask screen 'AME.LBM' is 320x200 with 4 planes, but its screen 'AE.LBM' is 328x200 with 4 "
         "planes!"},
        {"EGA: a mask shorter than its font page", 'E', "FONTM", font, {4, 320, 200}, {4, 320, 100},
         "ERROR: The mask screen 'AME.LBM' is 320x100 with 4 planes, but its screen 'AE.LBM' is 320x200 with 4 "
         "planes!"},
        {"EGA: a 640-wide mask for 320-wide tiles", 'E', "TILE16M", tiles, {4, 320, 200}, {4, 640, 200},
         "ERROR: The mask screen 'AME.LBM' is 640x200 with 4 planes, but its screen 'AE.LBM' is 320x200 with 4 "
         "planes!"},
        {"CGA: a taller mask", 'C', "ALT8M", tiles, {2, 320, 200}, {2, 320, 208},
         "ERROR: The mask screen 'AMC.LBM' is 320x208 with 2 planes, but its screen 'AC.LBM' is 320x200 with 2 "
         "planes!"},
        {"CGA: a shorter mask", 'C', "SPRITES", sprite, {2, 320, 200}, {2, 320, 192},
         "ERROR: The mask screen 'AMC.LBM' is 320x192 with 2 planes, but its screen 'AC.LBM' is 320x200 with 2 "
         "planes!"},
        {"VGA: 640x480 with a 320x200 mask", 'V', "PICM", pic, {8, 640, 480}, {8, 320, 200},
         "ERROR: The mask screen 'AMV.LBM' is 320x200 with 8 planes, but its screen 'AV.LBM' is 640x480 with 8 "
         "planes!"},
        {"VGA: a narrower mask for sprites", 'V', "SPRITES", sprite, {8, 320, 200}, {8, 312, 200},
         "ERROR: The mask screen 'AMV.LBM' is 312x200 with 8 planes, but its screen 'AV.LBM' is 320x200 with 8 "
         "planes!"},
        {"VGA: a wider mask for a font", 'V', "FONTM", font, {8, 320, 200}, {8, 328, 200},
         "ERROR: The mask screen 'AMV.LBM' is 328x200 with 8 planes, but its screen 'AV.LBM' is 320x200 with 8 "
         "planes!"},
    };
    for (const Pair& p : pairs) {
        // The count and character form makes a one-letter string, so that the + below joins text
        // and does not add a number to a pointer.
        const std::string a(1, p.adapter);
        const std::string script = std::string("BEGIN X\r\nSTART ") + p.section + "\r\nLOAD A\r\n" + p.grab +
                                   "\r\nEND\r\n";
        Check({p.what, {"-" + a, "-F"}, script, p.message,
               {{"A" + a + ".LBM", Screen(p.screen.planes, p.screen.width, p.screen.height)},
                {"AM" + a + ".LBM", Screen(p.mask.planes, p.mask.width, p.mask.height)}}});
    }
    // An unmasked section grabbing from the pair the masked one left.
    Check({"a PIC after a PICM LOAD", EGA,
           "BEGIN X\r\nSTART PICM\r\nLOAD A\r\nSTART PIC\r\nGRAB 0,0,1,1,P\r\nEND\r\n",
           "ERROR: The mask screen 'AME.LBM' is 640x350 with 4 planes, but its screen 'AE.LBM' is 320x200 with 4 "
           "planes!",
           {{"AE.LBM", Screen(4)}, {"AME.LBM", Screen(4, 640, 350)}}});
}

// Two runs in the same folder. The first completes and shows that -L keeps TILE8.TMP; the second
// makes the same grab and then stops, and the file must be gone although -L is given again.
TEST(Messages, StopsDeleteTheTmpFilesOfTheRunEvenWithL) {
    // Ends after a line end, so each script can add its own last lines: END for the run that
    // completes, a stray ENDLUMP for the one that stops after the grab.
    const std::string grab = "BEGIN X\r\nSTART TILE8\r\nLOAD A\r\nGRAB\r\n";
    TempDir dir;
    dir.Write("AE.LBM", Screen(4));
    dir.Write("OK.SCR", grab + "END\r\n");
    RunResult ok = RunTilmak(dir.path(), {"-E", "-F", "-L", "OK.SCR"});
    // ASSERT and not EXPECT, here and on the next check: if the first run failed or left no
    // TILE8.TMP, its absence at the end would prove nothing about the stop.
    ASSERT_EQ(ok.status, 0) << ok.out;
    ASSERT_TRUE(dir.Exists("TILE8.TMP"));           // -L keeps it after a complete run
    dir.Write("BAD.SCR", grab + "ENDLUMP\r\nEND\r\n");
    RunResult bad = RunTilmak(dir.path(), {"-E", "-F", "-L", "BAD.SCR"});
    EXPECT_EQ(bad.status, 1);
    EXPECT_TRUE(EndsWith(TrimEnd(bad.out), "You can't ENDLUMP when one isn't started!")) << bad.out;
    EXPECT_FALSE(dir.Exists("TILE8.TMP"));
}

}  // namespace
}  // namespace tilmak::test

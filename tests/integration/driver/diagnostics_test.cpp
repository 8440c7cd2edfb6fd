// What goes to standard error: the stops located at their script line (or
// named as the program's own outside any line), and the warnings about the
// script, which change neither standard output, nor the status, nor a file.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "support/ilbm_writer.h"
#include "support/run_tilmak.h"

namespace tilmak::test {
namespace {

// Runs the program on small scripts that must stop it and compares its whole standard error with
// the expected text. A table row holds the arguments, script and extra files of one run; the loop
// lays them out in a temporary folder, runs the program there, then checks the exit status,
// standard error and the end of standard output. Generated pictures let some rows get past LOAD,
// so that the stop comes at the GRAB after it.
std::string Screen(int width = 320, int height = 200) {
    IlbmOptions o;
    // Four bit planes hold 16 colours, which suits the EGA option -E given by the rows that use
    // this picture.
    o.planes = 4;
    auto b = MakeILBM(MakePicture(width, height, 0), o);
    return std::string(b.begin(), b.end());
}

// Takes the text by value so it can trim its own copy. All trailing line ends go first, so
// "a\nb\r\n\r\n" gives "b", and empty text gives an empty string.
std::string LastLine(std::string s) {
    while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) s.pop_back();
    size_t at = s.find_last_of('\n');
    // With no line feed left, the text is a single line and is returned whole.
    return at == std::string::npos ? s : s.substr(at + 1);
}

struct StopCase {
    const char* what;
    std::vector<std::string> args;   // T.SCR is added unless noScript
    std::string script;
    std::string err;                 // all of standard error
    // Compared only as an ending, so a row may give just the tail, such as "'!" where the message
    // breaks inside its quotes.
    std::string lastOut;             // the last line of standard output
    std::map<std::string, std::string> files = {};
    // Rows are filled by position, so one that sets this must also give files, if only as {}.
    bool noScript = false;
};

TEST(Diagnostics, StopsSayWhere) {
    const std::string noEnd = "You didn't put an END at the end of your script!";
    const std::string longComment(100, ';');
    // The expected rectangles follow from the script: GRAB 30,0,20,25 counts in units of 8 pixels,
    // so x runs from 240 to 240+160-1 = 399, beyond a 320-pixel screen. The tile at (16,16) fails
    // because its picture has only rows 0 to 15.
    StopCase cases[] = {
        {"no adapter", {"-F"}, "BEGIN X\r\nEND\r\n",
         "tilmak: error: The graphics type can ONLY be CGA,EGA or VGA!\n"
         "tilmak: note: give -C, -E or -V; tilmak --help lists every option\n",
         "The graphics type can ONLY be CGA,EGA or VGA!"},
        {"no script named", {"-E"}, "",
         "tilmak: error: Having problems opening !\n"
         "tilmak: note: no script named: give the script's file name after the options\n",
         "Having problems opening !", {}, true},
        {"a mistyped option names a script that is not there", {"-E", "-Q"}, "",
         "tilmak: error: Having problems opening Q!\n"
         "tilmak: note: there is no file 'Q' (every word that is no option is taken as the script's name)\n",
         "Having problems opening Q!", {}, true},
        {"the break inside the quotes leaves the located line", {"-E", "-F"}, "BEGIN X\r\nSTART TILES16\r\nEND\r\n",
         "T.SCR:2: error: YOU CAN'T 'START TILES16'!\nSTART TILES16\n", "'!"},
        {"lines longer than the buffer and lone LFs still count right", {"-E", "-F"},
         longComment + "\nBEGIN X\nSTART NOTHING\n",
         "T.SCR:3: error: YOU CAN'T 'START NOTHING'!\nSTART NOTHING\n", "'!"},
        {"the end of the script is no line", {"-E", "-F"}, "BEGIN X\r\nSTART PIC\r\n",
         "T.SCR: error: " + noEnd + "\n", noEnd},
        {"a PNG saved under a screen's name", {"-E", "-F"}, "BEGIN X\r\nSTART PIC\r\nLOAD TITLE\r\nEND\r\n",
         "T.SCR:3: error: This isn't an ILBM FORM format file!\nLOAD TITLE\n"
         "T.SCR:3: note: 'TITLEE.LBM' begins with the bytes of a PNG image (89 50 4E 47), not FORM: save the "
         "screen as an IFF ILBM or PBM file\n",
         "This isn't an ILBM FORM format file!", {{"TITLEE.LBM", "\x89PNG\r\n\x1A\n...."}}},
        {"a BMP saved under a screen's name", {"-E", "-F"}, "BEGIN X\r\nSTART PIC\r\nLOAD TITLE\r\nEND\r\n",
         "T.SCR:3: error: This isn't an ILBM FORM format file!\nLOAD TITLE\n"
         "T.SCR:3: note: 'TITLEE.LBM' begins with the bytes of a BMP image (42 4D 36 00), not FORM: save the "
         "screen as an IFF ILBM or PBM file\n",
         "This isn't an ILBM FORM format file!", {{"TITLEE.LBM", std::string("BM6\0\0\0", 6)}}},
        {"a picture outside the screen: its rectangle and the LOAD", {"-E", "-F"},
         "BEGIN X\r\nSTART PIC\r\nLOAD TITLE\r\n; a comment\r\nGRAB 30,0,20,25,BIG\r\nEND\r\n",
         "T.SCR:5: error: ERROR: The PIC 'BIG' reaches outside the screen!\nGRAB 30,0,20,25,BIG\n"
         "T.SCR:5: note: PIC 'BIG': pixels (240,0)-(399,199)\n"
         "T.SCR:3: note: LOAD read 'TITLEE.LBM' here\n",
         "ERROR: The PIC 'BIG' reaches outside the screen!", {{"TITLEE.LBM", Screen()}}},
        {"a tile slot outside a small screen", {"-E", "-F"},
         "BEGIN X\r\nSTART TILE16\r\nLOAD TILES\r\nGRAB 36\r\nEND\r\n",
         "T.SCR:4: error: ERROR: Slot 0 of this TILE16 grab lies outside the screen!\nGRAB 36\n"
         "T.SCR:4: note: slot 0: pixels (16,16)-(31,31)\n"
         "T.SCR:3: note: LOAD read 'TILESE.LBM' here\n",
         "ERROR: Slot 0 of this TILE16 grab lies outside the screen!", {{"TILESE.LBM", Screen(320, 16)}}},
        {"a stop of two lines on standard output is one on standard error", {"-E", "-F"},
         "BEGIN X\r\nSTART FONT\r\nLOAD FONTS\r\nGRAB 300,8,0\r\nEND\r\n",
         "T.SCR:4: error: ERROR! You can't grab more than 256 chars in a FONT!  You're starting at ASCII 0 and "
         "grabbing 300 chars! TOO MUCH!\nGRAB 300,8,0\n"
         "T.SCR:3: note: LOAD read 'FONTSE.LBM' here\n",
         "at ASCII 0 and grabbing 300 chars! TOO MUCH!", {{"FONTSE.LBM", Screen()}}},
    };
    for (const StopCase& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        for (const auto& [name, bytes] : c.files) dir.Write(name, bytes);
        // The row is const, so the script name is appended to a copy, after the options.
        std::vector<std::string> args = c.args;
        if (!c.noScript) {
            dir.Write("T.SCR", c.script);
            args.push_back("T.SCR");
        }
        RunResult r = RunTilmak(dir.path(), args);
        // EXPECT rather than ASSERT lets the remaining checks and rows run after a mismatch.
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, c.err);
        const std::string last = LastLine(r.out);
        // Keeps as many final characters as lastOut has. If the line is shorter, the start is 0:
        // the unsigned subtraction would wrap and make substr throw instead of reporting a plain
        // mismatch.
        EXPECT_EQ(last.substr(last.size() < c.lastOut.size() ? 0 : last.size() - c.lastOut.size()), c.lastOut)
            << r.out;
    }
}

}  // namespace
}  // namespace tilmak::test

// What goes to standard error: the stops located at their script line (or
// named as the program's own outside any line), and the warnings about the
// script, which change neither standard output, nor the status, nor a file.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "support/ilbm_writer.h"
#include "support/run_tilmak.h"

namespace tilmak::test {
namespace {

// Art of one colour everywhere: no picture of it is background alone, and as
// a mask (an even EGA colour) it is opaque.
std::string Screen(int width = 320, int height = 200) {
    // Four planes is the count an EGA run expects, so Screen() gets past the plane check even
    // though colour 2 alone would fit in two. Cases that need a wrong count build their page with
    // Saved instead.
    IlbmOptions o;
    o.planes = 4;
    auto b = MakeILBM(MakePicture(width, height, 2), o);
    return std::string(b.begin(), b.end());
}

// A screen as a paint program saves it: the planes its colours need, and
// chunks of its own before the CMAP.
std::string Saved(int planes, std::vector<Chunk> chunks = {}) {
    // Colour 1 fits in a single plane, so the same picture is valid for each count passed here,
    // from Saved(1) to Saved(8); the plane count and the extra chunks are what the cases vary.
    IlbmOptions o;
    o.planes = planes;
    o.beforeCMAP = std::move(chunks);
    auto b = MakeILBM(MakePicture(320, 200, 1), o);
    return std::string(b.begin(), b.end());
}

// Takes its argument by value because it trims it: line ends at the tail, CR and LF alike, are
// dropped first, or the last line would come out empty.
std::string LastLine(std::string s) {
    while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) s.pop_back();
    // With "a\r\nb\r\n" the trimmed text is "a\r\nb", the LF is at 2 and the result is "b". Text
    // without a line break is returned whole, and empty text stays empty.
    size_t at = s.find_last_of('\n');
    return at == std::string::npos ? s : s.substr(at + 1);
}

// One run that must end with status 1. The two last fields have defaults, so a case that needs no
// input files and does have a script can leave them out.
struct StopCase {
    const char* what;
    // The script name is appended after these, so they hold options only, except where noScript is
    // set and a word such as "-Q" is itself meant to be taken as the name.
    std::vector<std::string> args;   // T.SCR is added unless noScript
    std::string script;
    // Compared for equality, so a note too many or too few fails the case just as a wrong message
    // does.
    std::string err;                 // all of standard error
    // Compared with the end of the last line only. A case may therefore give just the tail, as
    // "'!" does for a message that standard output breaks inside its quotes.
    std::string lastOut;             // the last line of standard output
    // File name to raw bytes, written before the run. Bytes that include NULs need the string
    // constructor with a length: the BMP case gives 6, as a plain literal would end after "BM6"
    // and the fourth byte, the 00 quoted in the note, would be missing.
    std::map<std::string, std::string> files = {};
    // Leaves T.SCR both unwritten and unnamed, which is how the cases about a missing or mistyped
    // script name come about.
    bool noScript = false;
};

// Each case runs the program in a fresh folder and checks three things together: the status, the
// whole of standard error and the end of standard output. The same stop is worded for both
// streams, but only standard error carries the location, the quoted script line and the notes.
TEST(Diagnostics, StopsSayWhere) {
    // The same sentence is expected on both streams; on standard error it follows "T.SCR: error: "
    // without a line number, since running off the end belongs to no line.
    const std::string noEnd = "You didn't put an END at the end of your script!";
    const std::string longComment(100, ';');
    // The grab outside the screen shows the units: GRAB 30,0,20,25 counts in steps of 8 pixels, so
    // it spans x 30*8=240 to (30+20)*8-1=399 and y 0 to 25*8-1=199, past a page 320 wide. The tile
    // page is 16 rows high, while slot 0 starts at row 16. The HAM8 page has the eight planes of a
    // VGA screen, so its CAMG chunk has to cause the stop, and the Half-Brite page must be named
    // as such although six planes are also too many for EGA.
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
        {"a PNG saved under a screen's name is read as a PNG", {"-E", "-F"},
         "BEGIN X\r\nSTART PIC\r\nLOAD TITLE\r\nEND\r\n",
         "T.SCR:3: error: The PNG screen 'TITLEE.LBM' cannot be decoded: the file ends inside its data!\n"
         "LOAD TITLE\n",
         "the file ends inside its data!", {{"TITLEE.LBM", "\x89PNG\r\n\x1A\n...."}}},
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
        {"fewer planes than the adapter's: the top colour or a PNG", {"-E", "-F"},
         "BEGIN X\r\nSTART PIC\r\nLOAD TITLE\r\nEND\r\n",
         "T.SCR:3: error: This screen has 3 bitplanes. I don't unnerstand that sorta stuff.\nLOAD TITLE\n"
         "T.SCR:3: note: 'TITLEE.LBM' has 3 bitplanes and an EGA screen has 4: paint programs save only the "
         "planes the highest colour used needs; use colour 15 once where nothing is grabbed, or save the screen "
         "as PNG\n",
         "This screen has 3 bitplanes. I don't unnerstand that sorta stuff.", {{"TITLEE.LBM", Saved(3)}}},
        {"a CGA page of one plane", {"-C", "-F"}, "BEGIN X\r\nSTART PIC\r\nLOAD TITLE\r\nEND\r\n",
         "T.SCR:3: error: This screen has 1 bitplanes. I don't unnerstand that sorta stuff.\nLOAD TITLE\n"
         "T.SCR:3: note: 'TITLEC.LBM' has 1 bitplane and a CGA screen has 2: paint programs save only the "
         "planes the highest colour used needs; use colour 3 once where nothing is grabbed, or save the screen "
         "as PNG\n",
         "This screen has 1 bitplanes. I don't unnerstand that sorta stuff.", {{"TITLEC.LBM", Saved(1)}}},
        {"a CGA page on an EGA run", {"-E", "-F"}, "BEGIN X\r\nSTART PIC\r\nLOAD TITLE\r\nEND\r\n",
         "T.SCR:3: error: The screen 'TITLEE.LBM' isn't an EGA screen!\nLOAD TITLE\n"
         "T.SCR:3: note: 'TITLEE.LBM' has 2 bitplanes and an EGA screen has 4: paint programs save only the "
         "planes the highest colour used needs; use colour 15 once where nothing is grabbed, or save the screen "
         "as PNG\n",
         "The screen 'TITLEE.LBM' isn't an EGA screen!", {{"TITLEE.LBM", Saved(2)}}},
        {"more planes than the adapter's", {"-C", "-F"}, "BEGIN X\r\nSTART PIC\r\nLOAD TITLE\r\nEND\r\n",
         "T.SCR:3: error: The screen 'TITLEC.LBM' isn't a CGA screen!\nLOAD TITLE\n"
         "T.SCR:3: note: 'TITLEC.LBM' has 4 bitplanes and a CGA screen has 2: save it in the CGA's 4 colours "
         "(docs/screens.md: Drawing your screens)\n",
         "The screen 'TITLEC.LBM' isn't a CGA screen!", {{"TITLEC.LBM", Saved(4)}}},
        {"an empty screen file: the memory stop and its reason", {"-E", "-F"},
         "BEGIN X\r\nSTART PIC\r\nLOAD TITLE\r\nEND\r\n",
         "T.SCR:3: error: Not enough memory to load ILBM file! Size=0\nLOAD TITLE\n"
         "T.SCR:3: note: 'TITLEE.LBM' is empty (0 bytes)\n",
         "Not enough memory to load ILBM file! Size=0", {{"TITLEE.LBM", ""}}},
        {"a HAM8 screen", {"-V", "-F"}, "BEGIN X\r\nSTART PIC\r\nLOAD TITLE\r\nEND\r\n",
         "T.SCR:3: error: The ILBM screen 'TITLEV.LBM' is in HAM mode!\nLOAD TITLE\n"
         "T.SCR:3: note: 'TITLEV.LBM' holds hold-and-modify codes, not colour numbers; save it again in plain "
         "colours (256 for VGA) or as PNG\n",
         "The ILBM screen 'TITLEV.LBM' is in HAM mode!",
         {{"TITLEV.LBM", Saved(8, {{"CAMG", {0, 0, 0x88, 0x04}}})}}},
        {"an Extra Half-Brite screen", {"-E", "-F"}, "BEGIN X\r\nSTART PIC\r\nLOAD TITLE\r\nEND\r\n",
         "T.SCR:3: error: The ILBM screen 'TITLEE.LBM' is in Extra Half-Brite mode!\nLOAD TITLE\n"
         "T.SCR:3: note: 'TITLEE.LBM' has colours 32 to 63 as halves of 0 to 31, which its colour map lacks; save "
         "it again in plain colours (16 for EGA) or as PNG\n",
         "The ILBM screen 'TITLEE.LBM' is in Extra Half-Brite mode!",
         {{"TITLEE.LBM", Saved(6, {{"CAMG", {0, 0, 0x00, 0x80}}})}}},
        // Names no symbol of the .H and .EQU files can be.
        {"a lump name with a blank", {"-E", "-F"},
         "BEGIN X\r\nSTART PIC\r\nLOAD TITLE\r\nLUMP LEVEL 1\r\nGRAB 0,0,4,4,A\r\nENDLUMP\r\nEND\r\n",
         "T.SCR:4: error: the LUMP name 'LEVEL 1' holds a blank, which no C or assembler symbol can hold\n"
         "LUMP LEVEL 1\n",
         "which no C or assembler symbol can hold", {{"TITLEE.LBM", Screen()}}},
        {"an EXTERN name with a dash", {"-E", "-F"}, "BEGIN X\r\nEXTERN MAP-1,A.BIN\r\nEND\r\n",
         "T.SCR:2: error: the EXTERN name 'MAP-1' holds '-', which no C or assembler symbol can hold\n"
         "EXTERN MAP-1,A.BIN\n",
         "which no C or assembler symbol can hold", {{"A.BIN", "a"}}},
    };
    // The case text goes into the trace, since a failure inside the loop would otherwise point to
    // the same line whichever case broke.
    for (const StopCase& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        for (const auto& [name, bytes] : c.files) dir.Write(name, bytes);
        // A copy, because the cases are const here and the script name may have to be added.
        std::vector<std::string> args = c.args;
        // The name goes last, after the options. Without it, "-E" alone leaves the name empty,
        // hence the expected "Having problems opening !".
        if (!c.noScript) {
            dir.Write("T.SCR", c.script);
            args.push_back("T.SCR");
        }
        RunResult r = RunTilmak(dir.path(), args);
        EXPECT_EQ(r.status, 1);
        // T.SCR is passed as a relative name and the run happens in the folder itself, so the
        // expected text holds no temporary path and can be compared whole.
        EXPECT_EQ(r.err, c.err);
        const std::string last = LastLine(r.out);
        // Compares the tail. Sizes are unsigned, so when the line is shorter than the expected
        // tail the subtraction would wrap and substr would throw; starting at 0 makes it an
        // ordinary failed comparison that prints the output.
        EXPECT_EQ(last.substr(last.size() < c.lastOut.size() ? 0 : last.size() - c.lastOut.size()), c.lastOut)
            << r.out;
    }
}

// An EXTERN name whose ".." leads out of the folder the run reads its names
// in stops at its line before anything is read or written; one that stays
// inside is packed.
TEST(Diagnostics, ExternNamesThatClimbOutOfTheProject) {
    // The first five names must stop the run and the last three must be packed, so the check is
    // held from both sides: ".." is allowed as long as the path stays within the folder, and a
    // link may lead out as long as the name does not go up through it.
    const struct {
        const char* what;
        // Put into the script as it stands here, lower case and backslashes included; the expected
        // message has it in upper case.
        std::string file;
        // The opening of the note after the error. "@OTHER@" stands for a folder whose real path
        // is known only once the temporary folder exists.
        std::string err;   // empty: the run completes
    } cases[] = {
        {"up through a folder", "S/../../x", "'S/../..' lies above"},
        {"DOS separators", "S\\..\\..\\x", "'S\\..\\..' lies above"},
        {"up through a folder that is not there", "NOPE/../../x", "'NOPE/../..' lies above"},
        {"up and down again", "S/../S/../../x", "'S/../S/../..' lies above"},
        {"up through a link out of the folder", "L/../x", "'L/..' is '@OTHER@' by the symbolic link it goes up through"},
        {"up within the folder", "S/../x", ""},
        {"the leading dots are no part of the name", "../x", ""},
        {"a link out of the folder, not gone up through", "L/y", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The project is a folder one level down, so that climbing out of it lands in a folder the
        // test controls. An x lies both above and inside it: "S/../../x" would find a real file,
        // and so the stop cannot come from a missing one.
        TempDir top;
        top.Write("x", "outside");
        top.Write("other/deep/y", "linked");
        // S only has to exist as a folder, for the names that go down into it and up again; its
        // file is not named by a case.
        top.Write("proj/S/keep", "");
        top.Write("proj/x", "inside");
        // L points to other/deep, so for the file system "L/.." is other and not proj. Cancelling
        // "L/.." as text would give plain "x" inside the project and miss the climb.
        std::filesystem::create_symlink(top / "other/deep", top / "proj/L");
        // EXTERN is the second line of the script, which gives the "T.SCR:2" expected below.
        top.Write("proj/T.SCR", "BEGIN X\r\nEXTERN P," + c.file + "\r\nEND\r\n");
        // The note is expected to show the real path of the folder. Resolving links here keeps the
        // comparison right on a system whose temporary folder is itself reached through one.
        const std::string proj = std::filesystem::canonical(top / "proj").string();
        RunResult r = RunTilmak(proj, {"-E", "-F", "T.SCR"});
        if (c.err.empty()) {
            EXPECT_EQ(r.status, 0) << r.out;
            EXPECT_EQ(r.err, "");
            // A completed run must also leave its graphics file, so that status 0 without output
            // does not pass.
            EXPECT_TRUE(top.Exists("proj/EGAGRAPH.X"));
            continue;
        }
        // The message names the file in upper case, while the quoted script line keeps the
        // script's own spelling: "S/../../x" is 'S/../../X' in the one and unchanged in the other.
        std::string upper = c.file;
        // The cast matters because toupper is undefined for a negative char other than EOF.
        for (char& ch : upper) ch = char(std::toupper(static_cast<unsigned char>(ch)));
        const std::string message = "The EXTERN file '" + upper + "' of 'P' climbs out of the project folder!";
        std::string note = c.err;
        // Only the case of the link has the placeholder; the 7 is its length.
        if (size_t at = note.find("@OTHER@"); at != std::string::npos)
            note.replace(at, 7, std::filesystem::canonical(top / "other").string());
        EXPECT_EQ(r.status, 1);
        // The text before the note has to match exactly. If the note is missing, find gives npos
        // and all of standard error is compared here, and the search for the note below then
        // fails.
        EXPECT_EQ(r.err.substr(0, r.err.find("T.SCR:2: note: ")),
                  "T.SCR:2: error: " + message + "\nEXTERN P," + c.file + "\n");
        const std::string where = "'" + proj + "', the folder the script's names are read in";
        // Searched for in two parts, since the wording between the reason and the folder is not
        // laid down by this test.
        EXPECT_NE(r.err.find("T.SCR:2: note: " + note), std::string::npos) << r.err;
        EXPECT_NE(r.err.find(where), std::string::npos) << r.err;
        EXPECT_EQ(LastLine(r.out), message);
        // The counterpart of the check in the completed cases: a stopped run must not leave a
        // graphics file behind.
        EXPECT_FALSE(top.Exists("proj/EGAGRAPH.X"));
    }
}

// A folder or a FIFO under the name of a screen or an EXTERN file: said
// what it is, and the run never waits on the FIFO, read ahead or not.
TEST(Diagnostics, FoldersAndFifosUnderTheNamesOfInputs) {
    // Besides the kinds of node, the cases cover a mask's screen, which is a second file behind
    // one LOAD, and a folder whose lower-case name is found for the upper-case one; the note then
    // gives the name as it is on disk.
    const struct {
        const char* what;
        const char* script;
        const char* node;   // made a FIFO, or a folder when it ends in '/'
        std::string err;
    } cases[] = {
        {"a FIFO screen", "BEGIN X\r\nSTART PIC\r\nLOAD TITLE\r\nEND\r\n", "TITLEE.LBM",
         "T.SCR:3: error: The ILBM file 'TITLEE.LBM' is not a regular file!\nLOAD TITLE\n"
         "T.SCR:3: note: 'TITLEE.LBM' is a named pipe (FIFO); a screen is read whole, and only from a regular file\n"},
        {"a FIFO mask screen", "BEGIN X\r\nSTART PICM\r\nLOAD TITLE\r\nEND\r\n", "TITLEME.LBM",
         "T.SCR:3: error: The ILBM file 'TITLEME.LBM' is not a regular file!\nLOAD TITLE\n"
         "T.SCR:3: note: 'TITLEME.LBM' is a named pipe (FIFO); a screen is read whole, and only from a regular "
         "file\n"},
        {"a folder screen, found without regard to case", "BEGIN X\r\nSTART PIC\r\nLOAD TITLE\r\nEND\r\n",
         "titlee.lbm/",
         "T.SCR:3: error: The ILBM file 'TITLEE.LBM' is a folder, not a screen file!\nLOAD TITLE\n"
         "T.SCR:3: note: 'TITLEE.LBM' is the folder 'titlee.lbm'\n"},
        {"a FIFO EXTERN file", "BEGIN X\r\nEXTERN A,PIPE.BIN\r\nEND\r\n", "PIPE.BIN",
         "T.SCR:2: error: The external file 'PIPE.BIN' is not a regular file!\nEXTERN A,PIPE.BIN\n"
         "T.SCR:2: note: 'PIPE.BIN' is a named pipe (FIFO); an EXTERN file is read whole, and only from a regular "
         "file\n"},
        {"a folder EXTERN file", "BEGIN X\r\nEXTERN A,DATA\r\nEND\r\n", "DATA/",
         "T.SCR:2: error: The external file 'DATA' is a folder, not a data file!\nEXTERN A,DATA\n"},
    };
    // Each case runs with one thread and with four, and both must give the same text and status,
    // so that the way the inputs are read does not show in the result.
    for (const auto& c : cases)
        for (const char* threads : {"--threads=1", "--threads=4"}) {
            SCOPED_TRACE(std::string(c.what) + " " + threads);
            TempDir dir;
            const std::string node = c.node;
            // A PICM section reads the art as well as its mask. Without a good TITLEE.LBM the run
            // could stop at the art and never get to the FIFO under the mask's name.
            if (node == "TITLEME.LBM") dir.Write("TITLEE.LBM", Screen());   // the mask's screen
            // The slash only marks the kind and is cut off: "titlee.lbm/" makes the folder
            // "titlee.lbm". If mkfifo fails, the ASSERT ends the test, since the checks below mean
            // nothing without the pipe.
            if (node.back() == '/')
                std::filesystem::create_directory(dir / node.substr(0, node.size() - 1));
            else
                ASSERT_EQ(::mkfifo((dir / node).c_str(), 0600), 0);
            dir.Write("T.SCR", c.script);
            RunResult r = RunTilmak(dir.path(), {"-E", "-F", threads, "T.SCR"}, "", 20);
            // Opening a FIFO for reading normally blocks until something opens it for writing, and
            // nothing here does. A program that opened it like a file would hang, which is
            // reported through timedOut.
            EXPECT_FALSE(r.timedOut);
            EXPECT_EQ(r.status, 1);
            EXPECT_EQ(r.err, c.err);
            // Takes the bare message out of the expected text: the 7 skips "error: ", and the next
            // line cuts at the first line break, before the quoted script line. That message must
            // also be the last line of standard output.
            const std::string first = c.err.substr(c.err.find("error: ") + 7);
            EXPECT_EQ(LastLine(r.out), first.substr(0, first.find('\n')));
        }
}

// The files a run left, by name.
std::map<std::string, std::vector<uint8_t>> Left(const TempDir& dir) {
    // Keyed by name, so that comparing two of these maps finds a file that is missing, added or
    // different in any byte, whatever order the folder lists them in.
    std::map<std::string, std::vector<uint8_t>> files;
    for (const std::string& n : dir.Files()) files[n] = dir.Read(n);
    return files;
}

// A script that runs to its end with warnings, or with none at all, and is stopped by the first of
// them under --strict.
struct WarnCase {
    const char* what;
    std::string script;
    // When empty, the script must give no warning, and its --strict run is then expected to
    // succeed like the plain one.
    std::string err;          // standard error of the plain run
    // Matched against the end of the line, and about the first warning alone, even where the plain
    // run prints two.
    std::string strictLast;   // the last line of standard output with --strict
};

std::string InPic(const std::string& line) {
    return "BEGIN X\r\nSTART PIC\r\nLOAD TITLE\r\n" + line + "\r\nGRAB 0,0,4,4,A\r\nEND\r\n";
}

// Runs each script three times: plain, with warnings off, and strict. The first two must agree in
// status, standard output and files, and differ only on standard error. The date is set in the
// environment before the first run, for the three to share, because the files are compared byte
// for byte.
TEST(Diagnostics, WarningsChangeNothingButStrictStops) {
    // The header sources' date line is the same for every run.
    setenv("SOURCE_DATE_EPOCH", "0", 1);
    // Starts with the quote that closes the misspelt word, so "'LAOD" + near + "LOAD?)" makes the
    // full sentence. The word is repeated as the script spells it, as with 'Strat'.
    const std::string near = "' is no keyword, so the line is a comment (did you mean ";
    // In "GRAB 0,0,4,TITLE" the name stands where the height belongs, so the plain run gives two
    // warnings: three numbers instead of four, and no name. In "GRAB 0,0,4 ; 2 rows" the missing
    // height is taken from the note, as 2. The last case guards against false alarms: plural
    // section words, a comment line and a name with an underscore must stay silent.
    WarnCase cases[] = {
        {"misspelt LOAD", InPic("LAOD TITLE"), "T.SCR:4: warning: 'LAOD" + near + "LOAD?)\nLAOD TITLE\n",
         "'LAOD" + near + "LOAD?) (--strict)"},
        {"misspelt GRAB", InPic("GARB 1,1,2,2,B"), "T.SCR:4: warning: 'GARB" + near + "GRAB?)\nGARB 1,1,2,2,B\n",
         "'GARB" + near + "GRAB?) (--strict)"},
        {"misspelt START", InPic("Strat PIC"), "T.SCR:4: warning: 'Strat" + near + "START?)\nStrat PIC\n",
         "'Strat" + near + "START?) (--strict)"},
        {"indented keyword", InPic("  LOAD TITLE"),
         "T.SCR:4: warning: the line begins with a blank, so it is a comment and its LOAD is not carried out\n"
         "  LOAD TITLE\n",
         "the line begins with a blank, so it is a comment and its LOAD is not carried out (--strict)"},
        {"tab before a keyword at the top level", "BEGIN X\r\n\tFRAC 2\r\nEND\r\n",
         "T.SCR:2: warning: the line begins with a blank, so it is a comment and its FRAC is not carried out\n"
         "\tFRAC 2\n",
         "the line begins with a blank, so it is a comment and its FRAC is not carried out (--strict)"},
        {"prose read as END", "BEGIN X\r\nStart PIC\r\nLOAD TITLE\r\nGRAB 0,0,4,4,A\r\nEnd of the intro\r\n",
         "T.SCR:5: warning: END takes nothing after it, so 'of the intro' is ignored; a note is a line of its "
         "own\nEnd of the intro\n",
         "a note is a line of its own (--strict)"},
        {"prose read as FRAC", "BEGIN X\r\nFractions of a sprite\r\nEND\r\n",
         "T.SCR:2: warning: 'Fractions' is read as the keyword FRAC; a comment line must not begin with a "
         "keyword's letters\nFractions of a sprite\n",
         "a comment line must not begin with a keyword's letters (--strict)"},
        {"a longer section word", "BEGIN X\r\nSTART TILE8X\r\nEND\r\n",
         "T.SCR:2: warning: 'START TILE8X' is read as START TILE8\nSTART TILE8X\n",
         "'START TILE8X' is read as START TILE8 (--strict)"},
        {"a note after a picture's name", InPic("GRAB 1,1,2,2,TITLE ; title screen"),
         "T.SCR:4: warning: '; title screen' after the PIC name is a note and no part of it: the PIC is named "
         "'TITLE' (earlier versions named it 'TITLE ; TITLE SCREEN')\nGRAB 1,1,2,2,TITLE ; title screen\n",
         "(earlier versions named it 'TITLE ; TITLE SCREEN') (--strict)"},
        {"a number short", InPic("GRAB 0,0,4,TITLE"),
         "T.SCR:4: warning: GRAB in a PIC section takes x, y, width and height and a name (4 numbers); this one "
         "has 3, the missing ones are taken as 0\nGRAB 0,0,4,TITLE\n"
         "T.SCR:4: warning: the PIC has no name; the header names it PIC\nGRAB 0,0,4,TITLE\n",
         "the missing ones are taken as 0 (--strict)"},
        {"a number short that a note holds", InPic("GRAB 0,0,4 ; 2 rows"),
         "T.SCR:4: warning: GRAB in a PIC section takes x, y, width and height and a name (4 numbers); this one "
         "has 3, and the grab takes the missing ones from the rest of the line: 2\nGRAB 0,0,4 ; 2 rows\n",
         "the grab takes the missing ones from the rest of the line: 2 (--strict)"},
        {"no sprite name", "BEGIN X\r\nSTART SPRITES\r\nLOAD TITLE\r\nGRAB 0,0,2,2,0,0,0,0\r\nEND\r\n",
         "T.SCR:4: warning: the SPRITE has no name; the header names it SPR\nGRAB 0,0,2,2,0,0,0,0\n",
         "the SPRITE has no name; the header names it SPR (--strict)"},
        {"no mistakes: plural sections and notes",
         "; the title\r\nBEGIN X\r\nSTART PICTURES\r\nLOAD TITLE\r\nGRAB 0,0,4,4,TITLE_1\r\nSTART FONTS\r\n"
         "START TILE16S\r\nEND\r\n",
         "", ""},
    };
    for (const WarnCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Writes the same inputs into whichever folder it is given, used by the script or not. The
        // folders compared later can then differ only through what the runs did.
        auto run = [&](std::vector<std::string> args, TempDir& dir) {
            dir.Write("TITLEE.LBM", Screen());
            dir.Write("TITLEME.LBM", Screen());
            dir.Write("A.BIN", "a");
            dir.Write("T.SCR", c.script);
            args.push_back("T.SCR");
            return RunTilmak(dir.path(), args);
        };
        // A folder for each run, since a file left by an earlier run would hide one that a later
        // run failed to write.
        TempDir plain, silent, strict;
        RunResult p = run({"-E", "-F"}, plain);
        RunResult q = run({"-E", "-F", "--warnings=no"}, silent);
        RunResult s = run({"-E", "-F", "--strict"}, strict);
        EXPECT_EQ(p.err, c.err);
        EXPECT_EQ(q.err, "");
        EXPECT_EQ(p.status, 0) << p.out;
        EXPECT_EQ(q.status, 0);
        EXPECT_EQ(p.out, q.out);
        // Covers the inputs as well as the output, so a run that altered its own screens or script
        // would be noticed too if the other did not.
        EXPECT_EQ(Left(plain), Left(silent));
        // With nothing to warn about, --strict has nothing to turn into a stop.
        if (c.err.empty()) {
            EXPECT_EQ(s.status, 0);
            EXPECT_EQ(s.err, "");
            continue;
        }
        EXPECT_EQ(s.status, 1);
        // The first warning, now the stop at its line.
        std::string first = c.err.substr(0, c.err.find('\n'));
        // Builds the strict line from the plain one: "T.SCR:4: warning: ..." becomes "T.SCR:4:
        // error: ... (--strict)", 11 being the length of ": warning: ". Only the first line is
        // compared.
        EXPECT_EQ(s.err.substr(0, s.err.find('\n')),
                  first.replace(first.find(": warning: "), 11, ": error: ") + " (--strict)");
        const std::string last = LastLine(s.out);
        // The same comparison of tails as for the stops, with the same guard against an unsigned
        // subtraction that wraps.
        EXPECT_EQ(last.substr(last.size() < c.strictLast.size() ? 0 : last.size() - c.strictLast.size()),
                  c.strictLast);
        // The script itself would have completed, as the plain run shows, so this makes sure that
        // --strict stops before the graphics file is left.
        EXPECT_FALSE(strict.Exists("EGAGRAPH.X"));
    }
}

// A CGA or EGA screen whose colour map is not the adapter's colours in their
// order: the game would show other colours than the paint program did.
TEST(Diagnostics, AColourMapThatIsNotTheAdapters) {
    // Makes n greys from black to white, three equal bytes each. Entry 1 of 16 is 255/15=17, or
    // #111111, and entry 1 of 4 is 255/3=85, or #555555, the values in the expected warnings. n
    // must be at least 2, or the division is by zero.
    auto grey = [](int n) {
        std::vector<uint8_t> p;
        for (int i = 0; i < n; i++) p.insert(p.end(), 3, uint8_t(i * 255 / (n - 1)));
        return p;
    };
    // The EGA's colours as 6-bit DAC levels times 4 (A8h, 54h, FCh): close enough.
    std::vector<uint8_t> rounded;
    // Each constant is red, green and blue from the high byte down, taken apart into the byte
    // order of the palette. The levels miss the adapter's by a little, as A8h against AAh for
    // colour 1, and that must not raise a warning.
    for (uint32_t c : {0x000000u, 0x0000A8u, 0x00A800u, 0x00A8A8u, 0xA80000u, 0xA800A8u, 0xA85400u, 0xA8A8A8u,
                       0x545454u, 0x5454FCu, 0x54FC54u, 0x54FCFCu, 0xFC5454u, 0xFC54FCu, 0xFCFC54u, 0xFCFCFCu})
        rounded.insert(rounded.end(), {uint8_t(c >> 16), uint8_t(c >> 8), uint8_t(c)});
    std::vector<uint8_t> swapped = rounded;   // red and blue in each other's places
    // An entry is three bytes, so this exchanges entry 1 (bytes 3 to 5, blue) with entry 4 (bytes
    // 12 to 14, red). Colour 1 then reads #A80000, and it is the first mismatch, the one the
    // warning names.
    std::swap_ranges(swapped.begin() + 3, swapped.begin() + 6, swapped.begin() + 12);
    const struct {
        const char* what;
        // Serves twice: as the option letter, and as the last letter of the screen's name, so 'E'
        // gives "-E" and TITLEE.LBM.
        char adapter;
        int planes;
        // Three bytes for each colour. It may be shorter than the planes allow: the case with two
        // entries on four planes expects no warning about the fourteen it lacks.
        std::vector<uint8_t> palette;
        std::string err;   // empty: no warning
    } cases[] = {
        {"EGA, a grey ramp", 'E', 4, grey(16),
         "T.SCR:3: warning: 'TITLEE.LBM' has colour 1 as #111111 where the EGA shows colour 1 as #0000AA"},
        {"EGA, red and blue swapped", 'E', 4, swapped,
         "T.SCR:3: warning: 'TITLEE.LBM' has colour 1 as #A80000 where the EGA shows colour 1 as #0000AA"},
        {"EGA, DAC levels", 'E', 4, rounded, ""},
        {"EGA, only its first two colours", 'E', 4, {0, 0, 0, 0, 0, 0xAA}, ""},
        {"CGA, a grey ramp", 'C', 2, grey(4),
         "T.SCR:3: warning: 'TITLEC.LBM' has colour 1 as #555555 where the CGA shows colour 1 as #55FFFF"},
        {"VGA takes any colours", 'V', 8, grey(256), ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The pixels are the same in each case; only the colour map and the plane count change, so
        // a warning can only come from those.
        Picture pic = MakePicture(320, 200, 2);
        pic.palette = c.palette;
        IlbmOptions o;
        o.planes = c.planes;
        // The 256-colour page is written in the PBM form, the others as bitplanes.
        o.pbm = c.planes == 8;
        auto bytes = MakeILBM(pic, o);
        for (bool strict : {false, true}) {
            TempDir dir;
            dir.Write(std::string("TITLE") + c.adapter + ".LBM", std::string(bytes.begin(), bytes.end()));
            dir.Write("T.SCR", "BEGIN X\r\nSTART PIC\r\nLOAD TITLE\r\nGRAB 0,0,4,4,A\r\nEND\r\n");
            std::vector<std::string> args = {std::string("-") + c.adapter, "-F", "T.SCR"};
            // Goes in front, so that the script name stays the last argument.
            if (strict) args.insert(args.begin(), "--strict");
            RunResult r = RunTilmak(dir.path(), args);
            // Holds for both rounds of the loop: a colour map that raises no warning must not stop
            // a strict run either.
            if (c.err.empty()) {
                EXPECT_EQ(r.err, "");
                EXPECT_EQ(r.status, 0);
                continue;
            }
            std::string first = r.err.substr(0, r.err.find('\n'));
            std::string want = c.err;
            // The location and the text stay the same under --strict; only the word between them
            // changes.
            if (strict) want.replace(want.find(": warning: "), 11, ": error: ");
            // The expected text is the start of the line, up to the first colour that differs, and
            // the rest of the line is left open.
            EXPECT_EQ(first.substr(0, want.size()), want) << r.err;
            EXPECT_NE(r.err.find("\nLOAD TITLE\n"), std::string::npos) << r.err;
            EXPECT_EQ(r.status, strict ? 1 : 0);
        }
    }
}

// A tile GRAB that finds no art where its grid expects it: every slot marked
// empty, off the page or of colour 0 alone. One tile of art is enough.
TEST(Diagnostics, ATileGrabWithNoArt) {
    // The slots are 16 pixels square and start every 24 pixels from x 16, which leaves gaps of 8
    // between them. Art that lies only outside the slots is not grabbed, so a page that is not
    // blank can still deserve the warning.
    const struct {
        const char* what;
        // Slot 5 begins at x 16+5*24=136, and 3 pixels further in, at (139,19), lies the one pixel
        // that must silence the warning. The pixel at (8,8) falls short of slot 0, which begins at
        // (16,16).
        int artX, artY;   // a pixel of art, or -1
        bool warned;
    } cases[] = {
        {"a blank page", -1, -1, true},
        {"art between the slots only", 8, 8, true},
        {"art in slot 5", 16 + 5 * 24 + 3, 16 + 3, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Picture pic = MakePicture(320, 200, 0);
        // Pixels lie row by row, 320 to a row, so (139,19) is index 19*320+139=6219. Any colour
        // but 0 would count as art; with -1 the page stays blank.
        if (c.artX >= 0) pic.pixels[size_t(c.artY) * 320 + size_t(c.artX)] = 9;
        auto bytes = MakeILBM(pic);
        TempDir dir;
        dir.Write("TILESE.LBM", std::string(bytes.begin(), bytes.end()));
        // GRAB without a number takes the whole grid, the 144 slots that the warning counts.
        dir.Write("T.SCR", "BEGIN X\r\nSTART TILE16\r\nLOAD TILES\r\nGRAB\r\nEND\r\n");
        RunResult r = RunTilmak(dir.path(), {"-E", "-F", "T.SCR"});
        EXPECT_EQ(r.status, 0);
        // The two groups add up to the total, 48+96=144. The pixel between the slots must not
        // change either of them, as both warned cases expect the same text.
        const std::string want =
            "T.SCR:4: warning: every one of the 144 slots of this TILE16 GRAB is empty (48 marked empty or off the "
            "page, 96 of colour 0 alone)";
        if (c.warned)
            EXPECT_EQ(r.err.substr(0, want.size()), want) << r.err;
        else
            EXPECT_EQ(r.err, "");
    }
}

// A picture or sprite of background alone: colour 0 everywhere, or a masked
// one whose mask is transparent everywhere.
TEST(Diagnostics, AnItemOfBackgroundAlone) {
    // For a masked item the mask alone decides. Art of colour 5 under a transparent mask is warned
    // about, while art of colour 0 under an opaque one is not, because it still covers what lies
    // behind it. A plain PIC is judged by its own colours.
    const struct {
        const char* what;
        const char* section;
        // In the mask, colour 1 is transparent and colour 0 opaque. The value has no bearing on
        // the PIC cases, though their mask file is written too.
        uint8_t art, mask;   // the colours of the screen and of its mask
        const char* err;     // nullptr: no warning
    } cases[] = {
        {"PIC of colour 0", "PIC", 0, 0, "T.SCR:4: warning: the PIC 'A' is background alone (colour 0 everywhere)"},
        {"PIC with art", "PIC", 5, 0, nullptr},
        {"PICM with a transparent mask", "PICM", 5, 1,
         "T.SCR:4: warning: the PICM 'A' is background alone (every pixel of its mask is transparent)"},
        {"PICM with an opaque mask", "PICM", 0, 0, nullptr},
        {"SPRITE with a transparent mask", "SPRITES", 5, 1,
         "T.SCR:4: warning: the SPRITE 'A' is background alone (every pixel of its mask is transparent)"},
        {"SPRITE with an opaque mask", "SPRITES", 0, 0, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        auto art = MakeILBM(MakePicture(320, 200, c.art)), mask = MakeILBM(MakePicture(320, 200, c.mask));
        dir.Write("TITLEE.LBM", std::string(art.begin(), art.end()));
        dir.Write("TITLEME.LBM", std::string(mask.begin(), mask.end()));
        // A sprite takes eight numbers before its name and a picture four; with too few, another
        // warning would get in the way. The section is made a std::string because comparing two
        // char pointers would compare addresses.
        const std::string grab = std::string(c.section) == "SPRITES" ? "GRAB 0,0,4,4,0,0,0,0,A" : "GRAB 0,0,4,4,A";
        dir.Write("T.SCR", std::string("BEGIN X\r\nSTART ") + c.section + "\r\nLOAD TITLE\r\n" + grab + "\r\nEND\r\n");
        RunResult r = RunTilmak(dir.path(), {"-E", "-F", "T.SCR"});
        EXPECT_EQ(r.status, 0);
        // Compares only the start of standard error, so the quoted script line that follows the
        // warning is not checked here; without a warning it must be empty.
        if (c.err)
            EXPECT_EQ(r.err.substr(0, std::string(c.err).size()), c.err) << r.err;
        else
            EXPECT_EQ(r.err, "");
    }
}

}  // namespace
}  // namespace tilmak::test

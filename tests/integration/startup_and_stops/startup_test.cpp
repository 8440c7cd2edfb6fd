// The program as a user runs it: banner, usage, the option checks and their
// messages, the exit status, and what is left in the folder.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/run_tilmak.h"

namespace tilmak::test {
namespace {

// Matched as one exact substring, tabs and line ends included, so any change to the printed usage
// has to be made here too. The long options are no part of it; the --help test looks for those one
// by one.
const char* const kUsage =
    "Expected format: TILMAK <format> [options] <filename>\n"
    "<format>\t= -E for EGA, -V for VGA graphics mode, -C for CGA.\n"
    "<options>\t= -NS for No Stacking of graphics while displaying\n"
    "\t\t= -OFF for turning graphics display off\n"
    "\t\t= -F for FastGrab (no keypress per screen)\n"
    "\t\t= -NUM=<value> to specify a larger offset array if\n"
    "\t\t  you happen to have more than 6000 objects combined.\n"
    "\t\t= -L to leave all .TMP files intact after compression\n"
    "\t\t= -T8 to compress TILE8/Ms individually\n"
    "\t\t= -OBJ to generate a linkable .OBJ header file\n"
    "\t\t= -BIT to generate a packed-bit array for all\n"
    "\t\t  foreground tiles that don't need a mask.\n"
    "\t\t= -PATH=<string> to specify a pathname where\n"
    "\t\t  the .LBM screens can be found. Only for loading.\n"
    "\t\t= -4 to generate 4-byte chunk offsets, instead of 3.\n"
    "\t\t= -HUGE to grab EGA 640x350 graphics\n"
    "\t\t= -PICS=<value> to grab more than 200 PIC/Ms\n"
    "\t\t= -X to munge VGA PIC/Ms and SPRITEs\n"
    "<filename>\t= filename of the TILMAK Script File\n";

// Each name is planted as a leftover before the run without arguments. A name dropped from this
// list would leave its deletion unchecked.
const char* const kTmpNames[] = {"FONT.TMP",   "FONTM.TMP",   "TILE8.TMP",  "TILE8M.TMP",
                                 "TILE16.TMP", "TILE16M.TMP", "TILE32.TMP", "TILE32M.TMP",
                                 "PIC.TMP",    "PICM.TMP",    "SPRITE.TMP"};

TEST(Startup, NoArgumentsPrintsBannerAndUsageAndOnlyDeletesLeftoverTmpFiles) {
    TempDir dir;
    for (const char* n : kTmpNames) dir.Write(n, "left over");
    // A file outside the list, to show that the deletion stops at the .TMP names.
    dir.Write("KEEP.TXT", "mine");
    RunResult r = RunTilmak(dir.path(), {});
    EXPECT_EQ(r.status, 1);
    size_t banner = r.out.find("TILMAK v0.40");
    ASSERT_NE(banner, std::string::npos) << r.out;
    size_t usage = r.out.find(kUsage);
    // ASSERT rather than EXPECT: with npos the substr below would throw instead of reporting a
    // failure.
    ASSERT_NE(usage, std::string::npos) << r.out;
    EXPECT_LT(banner, usage);
    EXPECT_EQ(r.out.substr(usage), kUsage) << "nothing follows the usage text";
    EXPECT_EQ(r.out.find('\x1B'), std::string::npos) << "standard output is no terminal: plain lines";
    // The whole listing is compared, so this catches both a leftover that stayed and a new file
    // the run made.
    EXPECT_EQ(dir.Files(), std::vector<std::string>{"KEEP.TXT"});
}

TEST(Startup, HelpPrintsUsageAndTheLongOptions) {
    TempDir dir;
    RunResult r = RunTilmak(dir.path(), {"--help"});
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.out.find(kUsage), std::string::npos) << r.out;
    for (const char* o : {"--help", "--version", "--xms=", "--no-window", "--snapshots=", "--sound", "--threads="})
        EXPECT_NE(r.out.find(o), std::string::npos) << o;
}

// The help words of habit print what --help prints, but only as the only
// word: beside others they stay option words, so the script H still runs.
TEST(Startup, HelpWordsAloneAndBesideOthers) {
    TempDir dir;
    // The reference is the complete output, banner included, so the words below must match it byte
    // for byte and not merely show the usage.
    const std::string help = RunTilmak(dir.path(), {"--help"}).out;
    for (const char* word : {"-h", "-H", "/h", "-?", "/?", "-help", "/HELP"}) {
        RunResult r = RunTilmak(dir.path(), {word});
        EXPECT_EQ(r.status, 0) << word;
        EXPECT_EQ(r.out, help) << word;
    }
    // The name after BEGIN becomes the extension of the header file, which tells the two scripts
    // apart: EGAHEAD.HW means H ran, EGAHEAD.DASH means the file really named -h ran. That one is
    // reached only as ./-h, where the word no longer starts with a dash.
    dir.Write("H", "BEGIN HW\r\nEND\r\n");
    dir.Write("-h", "BEGIN DASH\r\nEND\r\n");
    struct Case { std::vector<std::string> args; int status; const char* made; };
    const Case cases[] = {
        {{"-E", "-F", "-h"}, 0, "EGAHEAD.HW"},
        {{"-h", "-E", "-F"}, 0, "EGAHEAD.HW"},
        {{"-E", "-F", "./-h"}, 0, "EGAHEAD.DASH"},
        {{"h"}, 1, nullptr},   // no prefix: a script name, and no adapter
    };
    for (const Case& c : cases) {
        RunResult r = RunTilmak(dir.path(), c.args);
        EXPECT_EQ(r.status, c.status) << c.args.back() << "\n" << r.out;
        // Checked for the failing case as well: a lone h ends with status 1, but not by way of the
        // usage text.
        EXPECT_EQ(r.out.find("Expected format"), std::string::npos) << c.args.back();
        if (c.made) {
            EXPECT_TRUE(dir.Exists(c.made)) << c.made;
        }
    }
}

// One line, status 0, and the folder as it was: not even the leftover .TMP
// files go.
TEST(Startup, VersionIsOneLineAndTouchesNothing) {
    TempDir dir;
    dir.Write("FONT.TMP", "left over");
    // Only the first list spells out its type; the bare braces after it take theirs from it. The
    // cases put --version after another option, before an unknown one and in capitals, and
    // GAME.SCR does not exist in the folder.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"--version"}, {"-E", "--version", "GAME.SCR"}, {"--VERSION", "--bogus"}}) {
        RunResult r = RunTilmak(dir.path(), args);
        EXPECT_EQ(r.status, 0) << args[0];
        // rfind from position 0 can match only at the very start, so this is a prefix test.
        EXPECT_EQ(r.out.rfind("tilmak 0.40 (", 0), 0u) << r.out;
        // What the build holds, as main hands it to start-up.
        std::string holds = std::string(TILMAK_WINDOW_BUILT ? "window" : "no window") +
                            (TILMAK_SNAPSHOTS_BUILT ? ", PNG snapshots)\n" : ", no PNG snapshots)\n");
        // Compares everything after the last "; ", closing bracket and newline included: "window,
        // PNG snapshots)\n" when both are built in. Without a "; " the sum wraps round to 1, and
        // the comparison fails rather than throws.
        EXPECT_EQ(r.out.substr(r.out.rfind("; ") + 2), holds) << r.out;
        // The first newline is also the last character, hence exactly one line.
        EXPECT_EQ(r.out.find('\n'), r.out.size() - 1) << r.out;
        EXPECT_EQ(r.out.find("TILMAK v0.40"), std::string::npos) << "no banner: " << r.out;
        EXPECT_EQ(r.err, "");
    }
    EXPECT_EQ(dir.Files(), std::vector<std::string>{"FONT.TMP"});
}

TEST(Startup, TheScriptIsFoundByItsDosName) {
    TempDir dir;
    // Stored in mixed case but asked for below in lower case and with a backslash, so on a
    // case-sensitive file system both the case and the separator have to be resolved.
    dir.Write("scripts/Game.Scr", "BEGIN X\r\nEND\r\n");
    RunResult r = RunTilmak(dir.path(), {"-e", "-f", "scripts\\game.scr"});
    EXPECT_EQ(r.status, 0) << r.out;
    // The output lands in the folder of the run, not beside the script in scripts/.
    EXPECT_TRUE(dir.Exists("EGAHEAD.X"));
}

}  // namespace
}  // namespace tilmak::test

// The option table: upper-casing, the one dropped prefix, whole words and
// prefixes, the first row that matches, the last word that wins.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/settings.h"
#include "core/state.h"
#include "driver/startup.h"

namespace tilmak {
namespace {

// The settings one row expects. The initial values are what a read leaves when no word touches
// them, so a row names only what its words change; format stays 0 without an adapter word.
struct Expect {
    char format = 0;
    std::string scriptname;
    uint16_t totalobjects = 6000;
    uint16_t maxpics = 200;
    int32_t bufmax = 81920;
    std::string path;
};

// Arguments are positional: a row that changes a late one repeats the defaults before it, as the
// HUGEX row does with 6000 and 200 to reach 118784. The defaults here must match those in Expect.
Expect E(char format, std::string script = "", uint16_t objects = 6000, uint16_t pics = 200,
         int32_t buf = 81920, std::string path = "") {
    return Expect{format, std::move(script), objects, pics, buf, std::move(path)};
}

// Parses the words without running a script and leaves the globals for the caller to check. The
// reset comes first so that no row sees the settings of the one before.
void Read(std::vector<std::string> args) {
    ResetSettings();
    args.insert(args.begin(), "tilmak");
    // The pointers lead into the strings of args, so the program name has to be inserted before
    // they are taken. No null pointer ends this array; argc is its only bound.
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    ReadOptions(int(argv.size()), argv.data());
}

// The numbers wrap after parsing: 70000 - 65536 gives 4464, and 99999999999 stops at 2147483647,
// whose low 16 bits are 65535. PATH= gets a backslash appended even if one is there already or the
// value is empty.
TEST(Options, WordsTable) {
    struct Case {
        std::vector<std::string> args;
        Expect e;
    } cases[] = {
        {{"/e"}, E('E')},
        {{"-E"}, E('E')},
        {{"-e"}, E('E')},
        {{"E"}, E('E')},
        {{"-c"}, E('C')},
        {{"/V"}, E('V')},
        {{"-E", "-V", "C"}, E('C')},                        // the last adapter word wins
        {{"HUGEX"}, E(0, "", 6000, 200, 118784)},           // HUGE is a prefix
        {{"-huge"}, E(0, "", 6000, 200, 118784)},
        {{"NUMBER=5"}, E(0, "NUMBER=5")},                   // NUMB is no option
        {{"-Q"}, E(0, "Q")},
        {{"A.SCR", "b.scr"}, E(0, "B.SCR")},
        {{"-OFFX"}, E(0, "OFFX")},                          // OFF is a whole word
        {{"//E"}, E(0, "/E")},                              // one prefix only
        {{"-"}, E(0, "")},
        {{"-EV"}, E(0, "EV")},
        {{"-NUM=100"}, E(0, "", 100)},
        {{"-num=12abc"}, E(0, "", 12)},
        {{"-NUM=X"}, E(0, "", 0)},
        {{"-NUM=-1"}, E(0, "", 65535)},
        {{"-NUM=70000"}, E(0, "", 4464)},                   // kept in 16 bits
        {{"-NUM=99999999999"}, E(0, "", 65535)},            // the 32-bit long saturates
        {{"NUM="}, E(0, "", 0)},
        {{"-PICS=300"}, E(0, "", 6000, 300)},
        {{"-PICS=0"}, E(0, "", 6000, 0)},
        {{"-PATH=art"}, E(0, "", 6000, 200, 81920, "ART\\")},
        {{"-PATH=ART\\"}, E(0, "", 6000, 200, 81920, "ART\\\\")},
        {{"PATH="}, E(0, "", 6000, 200, 81920, "\\")},
        {{"-PATHS=X"}, E(0, "PATHS=X")},
        {{"--sound", "--xms=5"}, E(0, "")},                 // never a script name
        {{"-E", "GAME.SCR", "-F"}, E('E', "GAME.SCR")},
    };
    for (const Case& c : cases) {
        std::string name;
        for (const auto& a : c.args) name += a + " ";
        SCOPED_TRACE(name);
        Read(c.args);
        EXPECT_EQ(format, c.e.format);
        EXPECT_EQ(scriptname, c.e.scriptname);
        EXPECT_EQ(totalobjects, c.e.totalobjects);
        EXPECT_EQ(maxpics, c.e.maxpics);
        EXPECT_EQ(bufmax, c.e.bufmax);
        // Both buffer limits move together, so HUGE has to raise the two alike.
        EXPECT_EQ(compbufmax, c.e.bufmax);
        EXPECT_EQ(path, c.e.path);
    }
}

TEST(Options, FlagsEachSetTheirOwnSetting) {
    struct Case {
        const char* word;
        int16_t* flag;
    } cases[] = {{"-NS", &nostacking}, {"-OFF", &noshow}, {"-F", &fastgrab}, {"-L", &leavetmp},
                 {"-T8", &cmpt8},      {"-OBJ", &genobj}, {"-BIT", &bit},    {"-4", &Do4offs},
                 {"-X", &munge},       {"/x", &munge},    {"t8", &cmpt8}};
    // A flag left out of this list would go unchecked when another word sets it by mistake.
    int16_t* all[] = {&nostacking, &noshow, &fastgrab, &leavetmp, &cmpt8, &genobj, &bit, &Do4offs, &munge};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.word);
        Read({c.word});
        // Compares addresses: the row's own flag must be 1 and the others 0.
        for (int16_t* f : all) EXPECT_EQ(*f, f == c.flag ? 1 : 0);
        // An unmatched word would end up here, as -Q does in the table above.
        EXPECT_EQ(scriptname, "");
    }
}

}  // namespace
}  // namespace tilmak

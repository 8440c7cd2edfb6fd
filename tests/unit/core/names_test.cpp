// The names that become symbols of the .H and .EQU files: what each kind of
// name becomes, which names are taken as written, which are changed with a
// warning and which stop the run; then the same symbol from two lines.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/location.h"
#include "core/state.h"
#include "support/fresh_program.h"
#include "support/stops.h"

namespace tilmak {
namespace {

using K = NameKind;
using V = NameVerdict;

struct RuleCase {
    NameKind kind;
    const char* before;   // what the scan passed over to reach the name
    std::string name;     // as the scan stored it (a lump's: its whole argument)
    V::Outcome outcome;
    const char* symbol;   // what the .H holds; for a stop, what the message names
};

TEST(NameRule, EveryKindOfName) {
    const std::string long31 = "ABCDEFGHIJKLMNOPQRSTUVWXYZABCDE";
    const RuleCase cases[] = {
        // Taken as written, with the kind's suffix.
        {K::PIC, ",", "TITLE", V::ASIS, "TITLEPIC"},
        {K::PICM, ", ", "TITLE", V::ASIS, "TITLEPICM"},
        {K::SPRITE, " ,, ", "PLAYER2", V::ASIS, "PLAYER2SPR"},
        {K::PIC, ",", long31, V::ASIS, "ABCDEFGHIJKLMNOPQRSTUVWXYZABCDEPIC"},
        {K::PIC, ",", "MY_PIC2", V::ASIS, "MY_PIC2PIC"},
        {K::EXTERN, "", "LEVEL1MAP", V::ASIS, "LEVEL1MAP"},
        {K::EXTERN, " ", "_DATA", V::ASIS, "_DATA"},
        {K::LUMP, "", "LEVEL1", V::ASIS, "LEVEL1_LUMP_START"},
        {K::LUMP, "", "ABCDEFGHIJKLMNOPQRS", V::ASIS, "ABCDEFGHIJKLMNOPQRS_LUMP_START"},   // 19 fit
        // Blanks that stand apart from the symbol in both files: the .H
        // writes them as always.
        {K::EXTERN, "", "NOTES ", V::ASIS, "NOTES"},
        {K::LUMP, "", "  TITLES", V::ASIS, "TITLES_LUMP_START"},
        {K::LUMP, "", "", V::ASIS, "_LUMP_START"},
        // Near the names the .H defines itself, but none of them.
        {K::PIC, ",", "STRUCTM", V::ASIS, "STRUCTMPIC"},
        {K::SPRITE, ",", "STRUCT", V::ASIS, "STRUCTSPR"},
        {K::PIC, ",", "NUMPICS", V::ASIS, "NUMPICSPIC"},
        {K::LUMP, "", "NUMPICS", V::ASIS, "NUMPICS_LUMP_START"},
        {K::EXTERN, "", "MUSIC", V::ASIS, "MUSIC"},
        // STRUCTPIC only when the run has pictures: CheckFixedName, at the end.
        {K::EXTERN, "", "STRUCTPIC", V::ASIS, "STRUCTPIC"},

        // Changed by the scan or for the suffix: a warning with the symbol.
        {K::PIC, ",3", "D", V::WARNING, "DPIC"},
        {K::PIC, ",2_", "PLAYER", V::WARNING, "PLAYERPIC"},
        {K::PIC, ", 9", "LIVES", V::WARNING, "LIVESPIC"},
        {K::PIC, ",5,", "TITLE", V::WARNING, "TITLEPIC"},   // a fifth number
        {K::SPRITE, ",-", "HERO", V::WARNING, "HEROSPR"},
        {K::EXTERN, "12", "_X", V::WARNING, "_X"},
        {K::EXTERN, "3", "D", V::WARNING, "D"},
        {K::PIC, ",", "HOUSE ", V::WARNING, "HOUSEPIC"},
        {K::PICM, ",", "HOUSE\t", V::WARNING, "HOUSEPICM"},
        {K::LUMP, "", "SCENERY ", V::WARNING, "SCENERY_LUMP_START"},
        {K::LUMP, "", "ABCDEFGHIJKLMNOPQRSTUV", V::WARNING, "ABCDEFGHIJKLMNOPQRS_LUMP_START"},
        {K::PIC, "", "", V::WARNING, "PIC"},
        {K::SPRITE, "", "", V::WARNING, "SPR"},
        {K::EXTERN, "", "__OWN", V::WARNING, "__OWN"},
        {K::EXTERN, "", "C", V::WARNING, "C"},          // MASM 6's words
        {K::EXTERN, "", "STRUCT", V::WARNING, "STRUCT"},

        // No symbol at all: a stop naming what is wrong.
        {K::PIC, ",", "MY-PIC", V::UNUSABLE, "holds '-'"},
        {K::PIC, ",", "B.C", V::UNUSABLE, "holds '.'"},
        {K::SPRITE, ",", "A$B", V::UNUSABLE, "holds '$'"},
        {K::PIC, ",", "TITLE ; NOTE", V::UNUSABLE, "holds a blank"},
        {K::PIC, ",", "X\tY", V::UNUSABLE, "holds a tab"},
        {K::PIC, ",", "CAF\xC9", V::UNUSABLE, "holds the byte 0xC9"},
        {K::EXTERN, "", "PAL DATA ", V::UNUSABLE, "holds a blank"},
        {K::LUMP, "", "LEVEL 1", V::UNUSABLE, "holds a blank"},
        {K::LUMP, "", "3D", V::UNUSABLE, "begins with '3'"},
        {K::LUMP, "", " 1", V::UNUSABLE, "begins with '1'"},
        {K::PIC, ",", "STRUCT", V::UNUSABLE, "gives STRUCTPIC, a name the .H and .EQU define themselves"},
        {K::PICM, ",", "STRUCT", V::UNUSABLE, "gives STRUCTPICM"},
        {K::EXTERN, "", "NUMPICS", V::UNUSABLE, "gives NUMPICS"},
        {K::EXTERN, "", "ENUMEND", V::UNUSABLE, "gives ENUMEND"},
        {K::EXTERN, "", "NUMEXTERN", V::UNUSABLE, "gives NUMEXTERN"},   // the .EQU's spelling
        {K::EXTERN, "", "STARTEXTERNS", V::UNUSABLE, "gives STARTEXTERNS"},
        {K::EXTERN, "", "STARTTILE16M", V::UNUSABLE, "gives STARTTILE16M"},
        {K::EXTERN, "", "END", V::UNUSABLE, "reserved word of the assembler"},
        {K::EXTERN, "", "TITLE", V::UNUSABLE, "reserved word of the assembler"},
        {K::EXTERN, "", "AX", V::UNUSABLE, "reserved word of the assembler"},
        {K::EXTERN, "", "MOV", V::UNUSABLE, "reserved word of the assembler"},
        {K::EXTERN, "", "__FILE__", V::UNUSABLE, "a macro every C compiler defines"},
    };
    for (const RuleCase& c : cases) {
        SCOPED_TRACE(std::string(c.before) + "|" + c.name);
        const NameVerdict v = JudgeName(c.kind, c.name, c.before);
        EXPECT_EQ(v.outcome, c.outcome) << v.message;
        if (c.outcome == V::UNUSABLE) {
            EXPECT_NE(v.message.find(c.symbol), std::string::npos) << v.message;
            continue;
        }
        EXPECT_EQ(v.symbol, c.symbol);
        if (c.outcome == V::ASIS) EXPECT_EQ(v.message, "");
    }
}

TEST(NameRule, WarningsShowWhatTheHeaderHolds) {
    const struct {
        NameKind kind;
        const char* before;
        const char* name;
        const char* message;
    } cases[] = {
        {K::PIC, ",3", "D",
         "'3' before the PIC name 'D' is left out (a name begins with a letter): the .H calls it DPIC"},
        {K::EXTERN, "12", "_X",
         "'12' before the EXTERN name '_X' is left out (a name begins with a letter or '_'): the .H calls it _X"},
        {K::PIC, ",", "HOUSE ", "the blank at the end of the PIC name 'HOUSE ' is left out: the .H calls it HOUSEPIC"},
        {K::LUMP, "", "ABCDEFGHIJKLMNOPQRSTUV",
         "the LUMP name 'ABCDEFGHIJKLMNOPQRSTUV' is cut to its first 19 characters: the .H calls it "
         "ABCDEFGHIJKLMNOPQRS_LUMP_START and ABCDEFGHIJKLMNOPQRS_LUMP_END"},
        {K::SPRITE, ",9", "HERO\t",
         "'9' before the SPRITE name 'HERO\t' is left out (a name begins with a letter), and the tab at the end "
         "of the SPRITE name 'HERO\t' is left out: the .H calls it HEROSPR"},
        {K::PIC, "", "", "the PIC has no name; the header names it PIC"},
    };
    for (const auto& c : cases) EXPECT_EQ(JudgeName(c.kind, c.name, c.before).message, c.message);
}

// What the .H writes: the blanks that would stand between a name and its
// suffix are left out, the others stay where they always were.
TEST(NameRule, HeaderText) {
    EXPECT_EQ(HeaderText(K::PIC, "HOUSE "), "HOUSE");
    EXPECT_EQ(HeaderText(K::SPRITE, "HERO \t"), "HERO");
    EXPECT_EQ(HeaderText(K::LUMP, " SCENERY  "), " SCENERY");
    EXPECT_EQ(HeaderText(K::EXTERN, "NOTES "), "NOTES ");
    EXPECT_EQ(HeaderText(K::PIC, "TITLE"), "TITLE");
}

// Claims in-process: each on a line of its own, the item added after it
// as the grabbers and the interpreter add it.
class Claims : public test::FreshProgram {
protected:
    void SetUp() override {
        FreshProgram::SetUp();
        place.script = "T.SCR";
    }
    struct Step {
        NameKind kind;
        std::string name;
    };
    int line = 0;
    // The claims one after another; the stderr of the stop, if one comes.
    std::string Claim(const std::vector<Step>& steps) {
        ::testing::internal::CaptureStderr();
        test::CatchStop([&] {
            for (const Step& s : steps) {
                line++;
                EnterLine(line, "LINE " + std::to_string(line));
                ClaimName(s.kind, s.name);
                Added(s.kind);
            }
        });
        return ::testing::internal::GetCapturedStderr();
    }
    static void Added(NameKind kind) {
        switch (kind) {
        case K::PIC: Data[PICDATA].num++; break;
        case K::PICM: Data[PICMDATA].num++; break;
        case K::SPRITE: Data[SPRITEDATA].num++; break;
        case K::EXTERN: NumMisc++; break;
        case K::LUMP: whichchunk++; break;
        }
    }
};

TEST_F(Claims, ASymbolGivenTwiceStopsAtTheSecondLine) {
    const struct {
        const char* what;
        std::vector<Step> steps;
        std::string err;   // empty: no stop
    } cases[] = {
        {"two pictures", {{K::PIC, "TITLE"}, {K::PIC, "MAP"}, {K::PIC, "TITLE"}},
         "T.SCR:3: error: the PIC name 'TITLE' gives the .H TITLEPIC a second time: the PIC name 'TITLE' on line 1 "
         "gave it first\nLINE 3\nT.SCR:1: note: the PIC name 'TITLE' gives TITLEPIC here\nLINE 1\n"
         "T.SCR:3: note: give one of them another name\n"},
        {"a blank at the end makes no other name", {{K::PIC, "HOUSE"}, {K::PIC, "HOUSE "}},
         "T.SCR:2: warning: the blank at the end of the PIC name 'HOUSE ' is left out: the .H calls it HOUSEPIC\n"
         "LINE 2\n"
         "T.SCR:2: error: the PIC name 'HOUSE ' gives the .H HOUSEPIC a second time: the PIC name 'HOUSE' on line 1 "
         "gave it first\nLINE 2\nT.SCR:1: note: the PIC name 'HOUSE' gives HOUSEPIC here\nLINE 1\n"
         "T.SCR:2: note: give one of them another name\n"},
        {"across kinds", {{K::SPRITE, "HERO"}, {K::EXTERN, "HEROSPR"}},
         "T.SCR:2: error: the EXTERN name 'HEROSPR' gives the .H HEROSPR a second time: the SPRITE name 'HERO' on "
         "line 1 gave it first\nLINE 2\nT.SCR:1: note: the SPRITE name 'HERO' gives HEROSPR here\nLINE 1\n"
         "T.SCR:2: note: give one of them another name\n"},
        {"a lump's second symbol", {{K::LUMP, "A"}, {K::EXTERN, "A_LUMP_END"}},
         "T.SCR:2: error: the EXTERN name 'A_LUMP_END' gives the .H A_LUMP_END a second time: the LUMP name 'A' "
         "on line 1 gave it first\nLINE 2\nT.SCR:1: note: the LUMP name 'A' gives A_LUMP_END here\nLINE 1\n"
         "T.SCR:2: note: give one of them another name\n"},
        {"two lumps", {{K::LUMP, "LEVEL1"}, {K::LUMP, "  LEVEL1"}},
         "T.SCR:2: error: the LUMP name '  LEVEL1' gives the .H LEVEL1_LUMP_START a second time: the LUMP name "
         "'LEVEL1' on line 1 gave it first\nLINE 2\nT.SCR:1: note: the LUMP name 'LEVEL1' gives "
         "LEVEL1_LUMP_START here\nLINE 1\nT.SCR:2: note: give one of them another name\n"},
        {"two pictures without a name", {{K::PIC, ""}, {K::PIC, ""}},
         "T.SCR:1: warning: the PIC has no name; the header names it PIC\nLINE 1\n"
         "T.SCR:2: warning: the PIC has no name; the header names it PIC\nLINE 2\n"
         "T.SCR:2: error: the PIC without a name gives the .H PIC a second time: the PIC without a name on line "
         "1 gave it first\nLINE 2\nT.SCR:1: note: the PIC without a name gives PIC here\nLINE 1\n"
         "T.SCR:2: note: give one of them another name\n"},
        {"one name in each kind", {{K::PIC, "A"}, {K::PICM, "A"}, {K::SPRITE, "A"}, {K::EXTERN, "A"}, {K::LUMP, "A"}},
         ""},
        {"a picture that is no picture name", {{K::PIC, "AP"}, {K::PICM, "A"}, {K::EXTERN, "APICM"}},
         "T.SCR:3: error: the EXTERN name 'APICM' gives the .H APICM a second time: the PICM name 'A' on line 2 "
         "gave it first\nLINE 3\nT.SCR:2: note: the PICM name 'A' gives APICM here\nLINE 2\n"
         "T.SCR:3: note: give one of them another name\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ResetAll();
        place.script = "T.SCR";
        line = 0;
        EXPECT_EQ(Claim(c.steps), c.err);
    }
}

// A grab that stopped never added its item: its name is free again (tests
// and --watch go on in the same process).
TEST_F(Claims, OnlyTheItemsTheTablesHoldCount) {
    EnterLine(1, "GRAB 0,0,1,1,TITLE");
    ClaimName(K::PIC, "TITLE");   // and the grab stops: Data[PICDATA].num stays 0
    EXPECT_EQ(Claim({{K::PIC, "TITLE"}}), "");
    // The tables emptied: every name is free.
    Data[PICDATA].num = 0;
    EXPECT_EQ(Claim({{K::PIC, "TITLE"}}), "");
}

TEST_F(Claims, TheTablesOfTheRunAreCheckedAtTheEnd) {
    EXPECT_EQ(Claim({{K::EXTERN, "STRUCTPIC"}, {K::EXTERN, "T8MBITARRAY"}}), "");
    ::testing::internal::CaptureStderr();
    test::Stopped s = test::CatchStop([] { CheckFixedName("STRUCTPICM", "the masked picture table"); });
    EXPECT_FALSE(s.stopped);
    s = test::CatchStop([] { CheckFixedName("T8MBITARRAY", "the 8x8 tile bits"); });
    EXPECT_EQ(s.status, 1);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "T.SCR:2: error: the EXTERN name 'T8MBITARRAY' gives T8MBITARRAY, which the .H and .EQU define "
              "themselves for the 8x8 tile bits\nLINE 2\nT.SCR:2: note: give it another name\n");
}

}  // namespace
}  // namespace tilmak

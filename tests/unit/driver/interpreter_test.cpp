// The interpreter in this process: the state a script leaves behind when it
// ends (at END, status 0) or stops (status 1; a script that just runs out
// stops with the missing-END message).
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "core/state.h"
#include "driver/script.h"
#include "core/settings.h"
#include "huffman/huffman.h"
#include "support/ilbm_writer.h"
#include "unit/driver/driver_fixture.h"

namespace tilmak::test {
namespace {

std::string Lump(int n) { return std::string(&ChunkNames[size_t(n) * LUMPNAMELEN]); }

TEST(Interpreter, ArgumentColumns) {
    struct Case {
        std::string script;
        int16_t* value;
        int16_t expected;
    } cases[] = {
        {"FRAC 3\r\n", &frac, 3},
        {"frac 5\r\n", &frac, 5},
        {"FRAC  7\r\n", &frac, 7},         // blanks before a number are skipped
        {"FRAC3\r\n", &frac, 0},           // column 6 is behind the 3
        {"FRACTION 5\r\n", &frac, 0},      // a prefix test; column 6 holds I
        {" FRAC 5\r\n", &frac, 1},         // a leading blank hides the keyword
        {"FRAC -2,9\r\n", &frac, -2},
        {"FRAC", &frac, 0},                // the line ends before column 6
        {"SHIFTS 2\r\n", &shifts, 2},
        {"SHIFTS -3\r\n", &shifts, -3},
        {"SHIFTS 70000\r\n", &shifts, 4464},   // kept in 16 bits
        {"SHIFT 2\r\n", &shifts, 4},
        {"SHIFTS2\r\n", &shifts, 0},
        {"BEGIN X\r\nSTART FONT\r\nFRAC 9\r\nSHIFTS 1\r\n", &frac, 9},   // both work in a section
        {"BEGIN X\r\nSTART FONT\r\nFRAC 9\r\nSHIFTS 1\r\n", &shifts, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        InProcess run;
        EXPECT_EQ(run.RunScript(c.script), 1);
        EXPECT_EQ(*c.value, c.expected);
    }
}

TEST(Interpreter, BeginExtension) {
    struct Case {
        std::string script;
        std::string ext;
    } cases[] = {
        {"BEGIN WL1\r\n", "WL1"},
        {"begin abc\n", "ABC"},
        {"BEGIN ABCD\r\n", "ABCD"},   // four characters, the most the output names hold
        {"BEGIN\r\n", ""},
        {"BEGIN", ""},
        {"BEGIN A B\r\n", "A B"},
        {"BEGIN ONE\r\nBEGIN TWO\r\n", "TWO"},
        {"BEGIN ONE\r\nSTART PIC\r\nBEGIN TWO\r\n", "ONE"},   // ignored in a section
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        InProcess run;
        EXPECT_EQ(run.RunScript(c.script), 1);
        EXPECT_EQ(begin, 1);
        EXPECT_EQ(std::string(ext), c.ext);
    }
}

TEST(Interpreter, StartWordsByPrefixInTableOrder) {
    struct Case {
        const char* word;
        grabtype type;
    } cases[] = {
        {"FONT", FONTTYPE},         {"FONTS", FONTTYPE},       {"FONTM", FONTMTYPE},
        {"FONTMASK", FONTMTYPE},    {"TILE8", TILE8TYPE},      {"TILE8M", TILE8MTYPE},
        {"ALT8", ALT8TYPE},         {"ALT8M", ALT8MTYPE},      {"TILE16", TILE16TYPE},
        {"TILE16M", TILE16MTYPE},   {"ALT16", ALT16TYPE},      {"ALT16M", ALT16MTYPE},
        {"TILE32", TILE32TYPE},     {"TILE32M", TILE32MTYPE},  {"ALT32", ALT32TYPE},
        {"ALT32M", ALT32MTYPE},     {"PIC", PICTYPE},          {"PICTURES", PICTYPE},
        {"PICM", PICMTYPE},         {"PICMASKED", PICMTYPE},   {"SPRITES", SPRITETYPE},
        {"sprites", SPRITETYPE},    {"TILE8MX", TILE8MTYPE},   {"TILE16X", TILE16TYPE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.word);
        InProcess run;
        EXPECT_EQ(run.RunScript(std::string("BEGIN X\r\nSTART PIC\r\nSTART ") + c.word + "\r\n"), 1);
        EXPECT_EQ(type, c.type);
    }
}

TEST(Interpreter, SectionKeywordsAreIgnoredAtTopLevel) {
    InProcess run;
    // A LOAD here would stop on the missing screen, a GRAB on the missing one.
    EXPECT_EQ(run.RunScript("BEGIN X\r\nLOAD NOPE\r\nLUMP A\r\nGRAB 3\r\n"), 1);
    EXPECT_EQ(picname[0], 0);
    EXPECT_EQ(lumpactive, 0);
}

TEST(Interpreter, EndRunsTheOutputStage) {
    struct Case {
        std::string script;
        int16_t endFlag;
    } cases[] = {
        {"BEGIN X\r\nEND\r\n", 0},
        {"BEGIN X\r\nENDING\r\n", 0},              // a prefix test at top level too
        {"BEGIN X\r\nENDLUMP\r\n", 0},             // ENDLUMP is no top-level keyword
        {"BEGIN X\r\nSTART TILE8\r\nEND\r\n", 1},  // ends the section, then handled again
        {"BEGIN X\r\nSTART TILE8\r\nEND\x1A\r\n", 1},   // no end-of-file test once END is met
        {"BEGIN X\nSTART PIC\nEND\n", 1},
        // 79 characters are one read: the rest of the line is a line of its own.
        {"BEGIN X\r\n;" + std::string(78, '-') + "END\r\n", 0},
        {"BEGIN X\r\nSTART PIC\r\n;" + std::string(78, '-') + "END\r\n", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        InProcess run;
        EXPECT_EQ(run.RunScript(c.script), 0);
        EXPECT_EQ(end, c.endFlag);
    }
}

TEST(Interpreter, MissingEndStops) {
    const std::vector<std::string> scripts = {
        "BEGIN X\r\n",
        "BEGIN X\r\nSTART FONT\r\n",
        "BEGIN X\r\nEND\x1A\r\n",
        "BEGIN X\r\n\x1A",
        "",
        "BEGIN X\r\nSTART PIC\r\nLUMP A\r\n",
        "BEGIN X\r\n;" + std::string(77, '-') + "END\r\n",   // the line's tail is ND
    };
    for (const std::string& script : scripts) {
        SCOPED_TRACE(script);
        InProcess run;
        EXPECT_EQ(run.RunScript(script), 1);
    }
}

TEST(Interpreter, LumpsWithoutItems) {
    InProcess run;
    EXPECT_EQ(run.RunScript("BEGIN X\r\nSTART TILE16\r\nLUMP LEVEL1\r\nENDLUMP\r\n"
                            "LUMP ABCDEFGHIJKLMNOPQRSTUVWXYZ\r\nSTART PIC\r\nENDLUMP\r\n"
                            "LUMP P\r\n"),
              1);
    EXPECT_EQ(whichchunk, 2);
    EXPECT_EQ(lumpactive, 1);
    EXPECT_EQ(Lump(0), "LEVEL1\r\n");                // as stored, with the line end
    EXPECT_EQ(Lump(1), "ABCDEFGHIJKLMNOPQRS");       // 19 characters
    EXPECT_EQ(Lump(2), "P\r\n");
    EXPECT_EQ(ChunkType[0], 4);
    EXPECT_EQ(ChunkType[1], 4);                      // the type where LUMP stood
    EXPECT_EQ(ChunkType[2], 8);
    EXPECT_EQ(ChunkStart[0], 0);
    EXPECT_EQ(ChunkEnd[0], -1);                      // no items: ChunkStart - 1
    EXPECT_EQ(ChunkEnd[1], -1);
}

TEST(Interpreter, LumpsCountItemsOfTheirOwnDataIndex) {
    InProcess run;
    run.dir.Write("TILESE.LBM", MakeILBM(MakePicture(320, 200, 0)));
    run.dir.Write("T8E.LBM", MakeILBM(MakePicture(320, 200, 0)));
    EXPECT_EQ(run.RunScript("BEGIN X\r\nSTART TILE16\r\nLOAD TILES\r\nLUMP A\r\nGRAB 18\r\nENDLUMP\r\n"
                            "LUMP B\r\nGRAB 18\r\nSTART TILE8\r\nLOAD T8\r\nGRAB 36\r\nENDLUMP\r\n"),
              1);
    ASSERT_EQ(Data[4].num, 36);
    ASSERT_GT(Data[2].num, 0);
    EXPECT_EQ(whichchunk, 2);
    EXPECT_EQ(ChunkStart[0], 0);
    EXPECT_EQ(ChunkEnd[0], 17);
    EXPECT_EQ(ChunkType[1], 4);
    EXPECT_EQ(ChunkStart[1], 18);
    EXPECT_EQ(ChunkEnd[1], 35);                      // the TILE8 items are not part of it
}

TEST(Interpreter, ExternNamesAndFiles) {
    struct Case {
        std::string line;
        std::string name, file;
    } cases[] = {
        {"EXTERN PALDATA,PAL.BIN", "PALDATA", "PAL.BIN"},
        {"extern paldata,pal.bin", "PALDATA", "PAL.BIN"},
        {"EXTERN PALDATA ,PAL.BIN", "PALDATA ", "PAL.BIN"},     // a blank before the comma stays
        {"EXTERN 12_X,PAL.BIN", "_X", "PAL.BIN"},               // from the first letter or underscore
        {"EXTERN MAP\tPAL.BIN", "MAP", "PAL.BIN"},
        {"EXTERN A,PAL.BIN,MORE", "A", "PAL.BIN"},
        {"EXTERN A,..\\DATA\\PAL.BIN", "A", "DATA\\PAL.BIN"},    // what comes before a letter is dropped
        {"EXTERN A, 9PAL.BIN", "A", "PAL.BIN"},
        {"EXTERNMAP,PAL.BIN", "MAP", "PAL.BIN"},                // column 7 is inside the word
        {"EXTERN A,PAL.BIN", "A", "PAL.BIN"},                   // at the end of the file, no line end
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        InProcess run;
        run.dir.Write("pal.bin", std::string("\x01\x02\x02", 3));
        run.dir.Write("data/Pal.Bin", std::string("\x01\x02\x02", 3));
        std::string script = "BEGIN X\r\n" + c.line;
        if (c.line != "EXTERN A,PAL.BIN") script += "\r\n";
        EXPECT_EQ(run.RunScript(script), 1);
        ASSERT_EQ(NumMisc, 1);
        EXPECT_EQ(std::string(NameEntry(MiscNames, 0)), c.name);
        EXPECT_EQ(std::string(NameEntry(MiscFNames, 0)), c.file);
        EXPECT_EQ(counts[1], 1u);
        EXPECT_EQ(counts[2], 2u);
    }
}

TEST(Interpreter, ExternBytesAreCountedInBothModes) {
    InProcess run;
    std::string bytes;
    for (int i = 0; i < 256; i++) bytes.append(size_t(i % 7 + 1), char(i));
    run.dir.Write("A.BIN", bytes);
    run.dir.Write("EMPTY.BIN", "");
    EXPECT_EQ(run.RunScript("BEGIN X\r\nEXTERN A,A.BIN\r\nSTART PIC\r\nEXTERN B,A.BIN\r\nEXTERN C,EMPTY.BIN\r\n"),
              1);
    EXPECT_EQ(NumMisc, 3);
    for (int i = 0; i < 256; i++) EXPECT_EQ(counts[i], 2u * uint32_t(i % 7 + 1)) << i;
    EXPECT_EQ(std::string(NameEntry(MiscNames, 2)), "C");
}

TEST(Interpreter, EightyOneExternFilesFit) {
    InProcess run;
    run.dir.Write("A.BIN", "x");
    std::string script = "BEGIN X\r\n";
    for (int i = 0; i < 81; i++) script += "EXTERN N" + std::to_string(i) + ",A.BIN\r\n";
    EXPECT_EQ(run.RunScript(script), 1);
    EXPECT_EQ(NumMisc, 81);
    EXPECT_EQ(std::string(NameEntry(MiscFNames, 80)), "A.BIN");
    EXPECT_EQ(std::string(NameEntry(MiscNames, 80)), "N80");
}

TEST(Interpreter, LoadBuildsTheScreenNamesFromPathAndAdapter) {
    InProcess run;
    run.dir.Write("art/titlee.lbm", MakeILBM(MakePicture(320, 200, 0)));
    run.dir.Write("art/titleme.lbm", MakeILBM(MakePicture(320, 200, 0)));
    EXPECT_EQ(run.RunScript("BEGIN X\r\nSTART PICM\r\nLOAD title\r\n", {"-PATH=art"}), 1);
    EXPECT_EQ(std::string(picname), "ART\\TITLEE.LBM");
    EXPECT_FALSE(lbmscreen.empty());
    EXPECT_FALSE(maskscreen.empty());
}

}  // namespace
}  // namespace tilmak::test

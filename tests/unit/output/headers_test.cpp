/*
 * Checks the two files that CreateHeaders writes, a C header (.H) and an assembler include (.EQU),
 * which list chunk numbers, lump ranges, counts and start offsets. The tests set the program's
 * global tables directly, lay out the chunk offsets, run CreateHeaders and compare the files it
 * leaves in the working directory. The order matters: counts and NumMisc must be set before the
 * offsets are laid out, and names and lumps before CreateHeaders. The rest covers file names, the
 * text of the time line with its SOURCE_DATE_EPOCH override, and the exit status when a file can't
 * be created or written whole.
 */
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <csignal>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>
#include <vector>

#include "core/stop.h"
#include "core/state.h"
#include "core/settings.h"
#include "grab/primitives.h"
#include "output/finish.h"
#include "output/headers.h"
#include "support/fresh_program.h"
#include "support/start_tables.h"

namespace tilmak {
namespace {

// Fixture that fills the same globals CreateHeaders reads, so a test states only the counts, names
// and lumps it cares about. Its helpers write straight into those tables and check no bounds.
class HeaderTest : public test::FreshProgram {
protected:
    // The base SetUp runs first so that the values set here are laid over its state. Format 'E'
    // and extension WL1 give the names GFXE_WL1.H and GFXE_WL1.EQU that most tests read.
    void SetUp() override {
        FreshProgram::SetUp();
        format = 'E';
        std::snprintf(ext, sizeof ext, "WL1");
        test::TakeStartTables();
    }

    // First chunk numbers laid out as the output stage numbers them.
    void Number(int specials) {
        // The index into Data isn't the order of the chunks: fonts (0, 1) are followed by
        // pictures, masked pictures and sprites (8 to 10), and the tiles (2 to 7) come last.
        static const int order[11] = {0, 1, 8, 9, 10, 2, 3, 4, 5, 6, 7};
        int32_t next = specials;
        for (int d : order) {
            // A type with no items still gets an offset, equal to that of the next type. With 3
            // specials and 9 fonts, Data[1] and Data[8] both start at 12, which is why STARTFONTM
            // and STARTPICS agree in the expected text.
            Data[d].offset = next;
            next += Data[d].num;
        }
        // External files take the last numbers, after all the tiles, so NumMisc has to be set
        // before this call. In the first test 19 + 1 gives NUMCHUNKS 20.
        numall = uint16_t(next + NumMisc);
    }
    // Writes entry n of a name table in place, cut to NAMELEN - 1 characters. The suffix seen in
    // the output, such as PIC or SPR, is not part of the stored name.
    static void Name(std::vector<char>& names, int n, const char* s) {
        std::snprintf(NameEntry(names, n), NAMELEN, "%s", s);
    }
    // Appends a lump at whichchunk. The range is inclusive and counts from 0 within type d, not in
    // chunk numbers: pictures 1 to 1 with pictures starting at 12 come out as chunk 13.
    void Lump(const char* name, int16_t d, int16_t first, int16_t last) {
        std::snprintf(ChunkNames.data() + whichchunk * LUMPNAMELEN, LUMPNAMELEN, "%s", name);
        ChunkType[whichchunk] = d;
        ChunkStart[whichchunk] = first;
        ChunkEnd[whichchunk] = last;
        whichchunk++;
    }

    // Binary mode keeps the bytes as they are on disk, so the CR LF pairs stay visible to the
    // callers. A file that can't be opened reads as an empty string.
    static std::string Read(const std::string& name) {
        std::ifstream in(name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    // The file with its CR LF line ends checked and turned into LF, and its
    // time line (the fourth) replaced by a marker once its form is checked.
    static std::string Text(const std::string& name, const char* comment) {
        // The comment argument is the line comment sign of the file, "//" or ";". It goes into the
        // regular expression unescaped, which works because neither sign has a special meaning
        // there.
        std::string raw = Read(name);
        std::string out;
        for (size_t i = 0; i < raw.size(); i++) {
            if (raw[i] == '\n') {
                EXPECT_TRUE(i > 0 && raw[i - 1] == '\r') << "lone LF at " << i;
            } else if (raw[i] == '\r') {
                EXPECT_TRUE(i + 1 < raw.size() && raw[i + 1] == '\n') << "lone CR at " << i;
                // The CR is dropped and the LF after it is kept on the next pass, so each pair
                // becomes one LF.
                continue;
            }
            out += raw[i];
        }
        std::vector<std::string> lines;
        size_t at = 0;
        while (at < out.size()) {
            size_t nl = out.find('\n', at);
            if (nl == std::string::npos) nl = out.size();
            lines.push_back(out.substr(at, nl - at));
            at = nl + 1;
        }
        EXPECT_GE(lines.size(), 4u);
        // EXPECT_GE doesn't stop the function, so this guard keeps lines[3] in range when the file
        // is too short.
        if (lines.size() >= 4) {
            std::regex time(std::string(comment) +
                            " TILMAK-ed on (Sun|Mon|Tue|Wed|Thu|Fri|Sat) "
                            "(Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec) \\d\\d \\d\\d:\\d\\d:\\d\\d \\d{4}");
            EXPECT_TRUE(std::regex_match(lines[3], time)) << lines[3];
            lines[3] = std::string(comment) + " TIME";
        }
        std::string joined;
        for (const std::string& l : lines) joined += l + "\n";
        return joined;
    }
};

// A run with two pictures (chunks 12 and 13), a sprite, four 16x16 tiles, an
// external file, the sprite and picture tables and a 16x16 bit array, and
// two lumps: MAPS over the second picture and TILES over the tiles.
TEST_F(HeaderTest, EveryLineOfBothFiles) {
    // With 3 special chunks, the 9 fonts take 3 to 11, the pictures 12 and 13, the sprite 14, the
    // tiles 15 to 18 and the external file 19.
    Data[0].num = 9;
    Data[8].num = 2;
    Data[10].num = 1;
    Data[4].num = 4;
    NumMisc = 1;
    bit = 1;
    T16whichbit = 5;
    Number(3);
    ASSERT_EQ(Data[8].offset, 12);
    Name(PicNames, 0, "TITLE");
    Name(PicNames, 1, "MAP");
    Name(SpriteNames, 0, "PLAYER");
    Name(MiscNames, 0, "PALDATA");
    Lump("MAPS\r\n", 8, 1, 1);
    Lump("TILES\r\n", 4, 0, 3);
    CreateHeaders();

    // The first item of a block carries its number as a value and later ones carry it in a
    // comment, since the enum counts on by itself. Tiles have no enum names, so the TILES lump
    // shows up only among the defines, as 15 to 18.
    const std::string h =
        "//////////////////////////////////////\n"
        "//\n"
        "// Graphics .H file for .WL1\n"
        "// TIME\n"
        "//\n"
        "//////////////////////////////////////\n"
        "\n"
        "typedef enum {\n"
        "\t\tTITLEPIC=12,\n"
        "\t\t// Lump Start\n"
        "\t\tMAPPIC,                              // 13\n"
        "\n"
        "\n"
        "\t\tPLAYERSPR=14,\n"
        "\n"
        "\t\tPALDATA=19,\n"
        "\t\tENUMEND\n"
        "\t     } graphicnums;\n"
        "\n"
        "//\n"
        "// Data LUMPs\n"
        "//\n"
        "#define MAPS_LUMP_START\t\t\t13\n"
        "#define MAPS_LUMP_END\t\t\t13\n"
        "\n"
        "#define TILES_LUMP_START\t\t15\n"
        "#define TILES_LUMP_END\t\t\t18\n"
        "\n"
        "\n"
        "//\n"
        "// Amount of each data item\n"
        "//\n"
        "#define NUMCHUNKS    20\n"
        "#define NUMFONT      9\n"
        "#define NUMFONTM     0\n"
        "#define NUMPICS      2\n"
        "#define NUMPICM      0\n"
        "#define NUMSPRITES   1\n"
        "#define NUMTILE8     0\n"
        "#define NUMTILE8M    0\n"
        "#define NUMTILE16    4\n"
        "#define NUMTILE16M   0\n"
        "#define NUMTILE32    0\n"
        "#define NUMTILE32M   0\n"
        "#define NUMEXTERNS   1\n"
        "//\n"
        "// File offsets for data items\n"
        "//\n"
        "#define STRUCTPIC    0\n"
        "#define STRUCTSPRITE 1\n"
        "#define T16MBITARRAY 2\n"
        "\n"
        "#define STARTFONT    3\n"
        "#define STARTFONTM   12\n"
        "#define STARTPICS    12\n"
        "#define STARTPICM    14\n"
        "#define STARTSPRITES 14\n"
        "#define STARTTILE8   15\n"
        "#define STARTTILE8M  15\n"
        "#define STARTTILE16  15\n"
        "#define STARTTILE16M 19\n"
        "#define STARTTILE32  19\n"
        "#define STARTTILE32M 19\n"
        "#define STARTEXTERNS 19\n"
        "\n"
        "//\n"
        "// Thank you for using TILMAK!\n"
        "//\n";
    EXPECT_EQ(Text("GFXE_WL1.H", "//"), h);

    // The same numbers as in the header, but each name has its own value because there is no enum
    // to count on. Tabs bring the equals signs of names and lumps to column 32, so a longer name
    // gets fewer tabs. The last entries are NUMEXTERN and STARTEXTERN here, without the S the
    // header has.
    const std::string equ =
        ";=====================================\n"
        ";\n"
        "; Graphics .EQU file for .WL1\n"
        "; TIME\n"
        ";\n"
        ";=====================================\n"
        "\n"
        "TITLEPIC\t\t\t=\t12\n"
        "MAPPIC\t\t\t\t=\t13\n"
        "\n"
        "\n"
        "PLAYERSPR\t\t\t=\t14\n"
        "\n"
        "PALDATA\t\t\t\t=\t19\n"
        "\n"
        "MAPS_LUMP_START\t\t\t=\t13\n"
        "MAPS_LUMP_END\t\t\t=\t13\n"
        "\n"
        "TILES_LUMP_START\t\t=\t15\n"
        "TILES_LUMP_END\t\t\t=\t18\n"
        "\n"
        "\n"
        ";\n"
        "; Amount of each data item\n"
        ";\n"
        "NUMCHUNKS\t=\t20\n"
        "NUMFONT  \t=\t9\n"
        "NUMFONTM  \t=\t0\n"
        "NUMPICS  \t=\t2\n"
        "NUMPICM  \t=\t0\n"
        "NUMSPRITES  \t=\t1\n"
        "NUMTILE8  \t=\t0\n"
        "NUMTILE8M  \t=\t0\n"
        "NUMTILE16  \t=\t4\n"
        "NUMTILE16M  \t=\t0\n"
        "NUMTILE32  \t=\t0\n"
        "NUMTILE32M  \t=\t0\n"
        "NUMEXTERN  \t=\t1\n"
        ";\n"
        "; File offsets for data items\n"
        ";\n"
        "STRUCTPIC  \t=\t0\n"
        "STRUCTSPRITE  \t=\t1\n"
        "T16MBITARRAY  \t=\t2\n"
        "\n"
        "STARTFONT  \t=\t3\n"
        "STARTFONTM  \t=\t12\n"
        "STARTPICS  \t=\t12\n"
        "STARTPICM  \t=\t14\n"
        "STARTSPRITES  \t=\t14\n"
        "STARTTILE8  \t=\t15\n"
        "STARTTILE8M  \t=\t15\n"
        "STARTTILE16  \t=\t15\n"
        "STARTTILE16M  \t=\t19\n"
        "STARTTILE32  \t=\t19\n"
        "STARTTILE32M  \t=\t19\n"
        "STARTEXTERN  \t=\t19\n"
        "\n"
        ";\n"
        "; Thank you for using TILMAK!\n"
        ";\n";
    EXPECT_EQ(Text("GFXE_WL1.EQU", ";"), equ);
    // The lump names were cut at their line end in place.
    EXPECT_STREQ(ChunkNames.data(), "MAPS");
}

TEST_F(HeaderTest, NoItemsAndNoSpecialChunks) {
    // One font at chunk 0 and nothing else, so every later type starts at 1. The empty name blocks
    // still leave their blank lines, while the STRUCT and bit array lines vanish altogether.
    Data[0].num = 1;
    Number(0);
    CreateHeaders();
    const std::string h = Text("GFXE_WL1.H", "//");
    EXPECT_NE(h.find("typedef enum {\n\n\n\n\t\tENUMEND\n"), std::string::npos) << h;
    EXPECT_NE(h.find("// File offsets for data items\n//\n#define STARTFONT    0\n"), std::string::npos) << h;
    EXPECT_NE(h.find("#define NUMPICS      0\n"), std::string::npos);
    EXPECT_NE(h.find("#define STARTPICS    1\n#define STARTPICM    1\n"), std::string::npos) << h;
    EXPECT_NE(h.find("// Data LUMPs\n//\n\n//\n"), std::string::npos) << h;
    const std::string e = Text("GFXE_WL1.EQU", ";");
    EXPECT_NE(e.find(";=====================================\n\n\n\n\n\n\n;\n; Amount"), std::string::npos) << e;
    EXPECT_NE(e.find("; File offsets for data items\n;\nSTARTFONT  \t=\t0\n"), std::string::npos) << e;
}

TEST_F(HeaderTest, TitlesLumpOverPicturesTwoToFive) {
    Data[8].num = 6;
    // The 12 specials only move the pictures to start at 12, so lump entries 2 to 5 become chunks
    // 14 to 17.
    Number(12);
    const char* names[6] = {"A", "B", "C", "D", "E", "F"};
    for (int i = 0; i < 6; i++) Name(PicNames, i, names[i]);
    Lump("TITLES\r\n", 8, 2, 5);
    CreateHeaders();
    const std::string h = Text("GFXE_WL1.H", "//");
    EXPECT_NE(h.find("#define TITLES_LUMP_START\t\t14\n#define TITLES_LUMP_END\t\t\t17\n\n"), std::string::npos) << h;
    // The comment with the number starts 37 characters after the two tabs: "BPIC," is 5
    // characters, followed by 32 blanks.
    EXPECT_NE(h.find("\t\tBPIC," + std::string(32, ' ') + "// 13\n\t\t// Lump Start\n\t\tCPIC,"), std::string::npos)
        << h;
    // The first and the last match being the same place means the text occurs exactly once.
    EXPECT_EQ(h.find("// Lump Start"), h.rfind("// Lump Start"));
    const std::string e = Text("GFXE_WL1.EQU", ";");
    EXPECT_NE(e.find("TITLES_LUMP_START\t\t=\t14\nTITLES_LUMP_END\t\t\t=\t17\n\n"), std::string::npos) << e;
    EXPECT_EQ(e.find("Lump Start"), std::string::npos);
}

TEST_F(HeaderTest, LumpCommentsFollowTheLumpOrderAcrossBlocks) {
    // A lump of sprites defined before a lump of pictures: the sprite lump
    // is looked for first, so the picture lump's comment never appears.
    Data[8].num = 2;
    Data[10].num = 2;
    Number(0);
    Name(PicNames, 0, "P0");
    Name(PicNames, 1, "P1");
    Name(SpriteNames, 0, "S0");
    Name(SpriteNames, 1, "S1");
    Lump("SPRS\r\n", 10, 1, 1);
    Lump("PICS\r\n", 8, 0, 1);
    CreateHeaders();
    const std::string h = Text("GFXE_WL1.H", "//");
    EXPECT_NE(h.find("\t\t// Lump Start\n\t\tS1SPR,"), std::string::npos) << h;
    EXPECT_EQ(h.find("// Lump Start"), h.rfind("// Lump Start"));
}

TEST_F(HeaderTest, LongestNames) {
    // 31 characters and "PICM": one blank before the comment, no tab.
    Data[9].num = 2;
    Number(0);
    // With PICM and the comma this makes 36 characters, leaving one blank before column 37. In the
    // .EQU file the 35 characters are already past column 32, so the equals sign follows at once.
    const std::string longest(31, 'N');
    Name(PicMNames, 0, "FIRST");
    Name(PicMNames, 1, longest.c_str());
    CreateHeaders();
    const std::string h = Text("GFXE_WL1.H", "//");
    EXPECT_NE(h.find("\t\t" + longest + "PICM, // 1\n"), std::string::npos) << h;
    const std::string e = Text("GFXE_WL1.EQU", ";");
    EXPECT_NE(e.find("\n" + longest + "PICM=\t1\n"), std::string::npos) << e;
    EXPECT_NE(e.find("\nFIRSTPICM\t\t\t=\t0\n"), std::string::npos) << e;
}

TEST_F(HeaderTest, ExternalChunksFollowTheLastMaskedTiles) {
    // Type 7 is the last in chunk order. Its 3 tiles take 0 to 2, the externals get 3 and 4, and
    // the total is 5.
    Data[7].num = 3;
    NumMisc = 2;
    Number(0);
    Name(MiscNames, 0, "PAL");
    Name(MiscNames, 1, "LEVELS");
    CreateHeaders();
    const std::string h = Text("GFXE_WL1.H", "//");
    EXPECT_NE(h.find("\n\t\tPAL=3,\n\t\tLEVELS,                              // 4\n\t\tENUMEND\n"), std::string::npos)
        << h;
    EXPECT_NE(h.find("#define STARTEXTERNS 3\n"), std::string::npos);
    EXPECT_NE(h.find("#define NUMCHUNKS    5\n"), std::string::npos);
}

TEST_F(HeaderTest, FileNames) {
    struct Case { char fmt; const char* ext; const char* h; const char* equ; };
    // File names take at most three characters of the extension, so ABCDEF gives GFXV_ABC, yet the
    // title line inside the file shows it in full.
    const Case cases[] = {
        {'E', "WL1", "GFXE_WL1.H", "GFXE_WL1.EQU"},
        {'V', "ABCDEF", "GFXV_ABC.H", "GFXV_ABC.EQU"},
        {'C', "AB", "GFXC_AB.H", "GFXC_AB.EQU"},
        {'E', "", "GFXE_.H", "GFXE_.EQU"},
    };
    for (const Case& k : cases) {
        format = k.fmt;
        std::snprintf(ext, sizeof ext, "%s", k.ext);
        EXPECT_EQ(HeaderSourceName(".H"), k.h);
        EXPECT_EQ(HeaderSourceName(".EQU"), k.equ);
        CreateHeaders();
        EXPECT_TRUE(std::filesystem::exists(k.h)) << k.h;
        EXPECT_TRUE(std::filesystem::exists(k.equ)) << k.equ;
        EXPECT_NE(Read(k.h).find(std::string("// Graphics .H file for .") + k.ext + "\r\n"), std::string::npos);
    }
    // An older file of the name is replaced.
    std::ofstream("GFXE_.H") << "old contents that are longer than nothing";
    CreateHeaders();
    EXPECT_EQ(Read("GFXE_.H").substr(0, 2), "//");
}

TEST_F(HeaderTest, TimeText) {
    std::tm t{};
    // In std::tm, weekdays count from Sunday as 0, months from January as 0 and years from 1900,
    // so 2, 11 and 92 mean Tue, Dec and 1992. The day is padded with a zero, and 24 characters
    // plus the line feed make 25.
    t.tm_wday = 2;
    t.tm_mon = 11;
    t.tm_mday = 1;
    t.tm_hour = 9;
    t.tm_min = 5;
    t.tm_sec = 3;
    t.tm_year = 92;
    EXPECT_EQ(TimeText(t), "Tue Dec 01 09:05:03 1992\n");
    EXPECT_EQ(TimeText(t).size(), 25u);
}

// SOURCE_DATE_EPOCH fixes the time in UTC; a value that is no count of
// seconds leaves the time of the run, in local time.
TEST_F(HeaderTest, TimeOfTheRun) {
    const std::time_t now = 1000000000;   // Sun Sep 09 01:46:40 2001 UTC
    std::tm local{};
    localtime_r(&now, &local);
    // Built from local time at run time, so the expected text is right in whatever time zone the
    // test runs.
    const std::string runTime = TimeText(local);
    // 253402300799 is the last second of year 9999, the last that fits a four-digit year, and one
    // second more is refused. The value of twenty 9s is too large for 64 bits.
    const struct {
        const char* epoch;
        std::string text;
    } cases[] = {
        {"0", "Thu Jan 01 00:00:00 1970\n"},
        {"1700000000", "Tue Nov 14 22:13:20 2023\n"},
        {"253402300799", "Fri Dec 31 23:59:59 9999\n"},
        {nullptr, runTime},
        {"", runTime},
        {"-5", runTime},
        {"12abc", runTime},
        {"253402300800", runTime},
        {"99999999999999999999", runTime},
    };
    for (const auto& c : cases) {
        ::testing::internal::CaptureStderr();
        EXPECT_EQ(RunTimeText(c.epoch, now), c.text) << (c.epoch ? c.epoch : "(unset)");
        std::string err = ::testing::internal::GetCapturedStderr();
        // A warning naming the variable is expected only when a value was given and then refused.
        // An unset or empty one falls back to the run's time silently. Comparing with runTime
        // works as the test for refusal because none of the accepted values gives that text.
        bool warned = c.epoch && *c.epoch && c.text == runTime;
        EXPECT_EQ(err.find("SOURCE_DATE_EPOCH") != std::string::npos, warned) << err;
    }
}

TEST_F(HeaderTest, AFileThatCannotBeCreated) {
    Number(0);
    // A folder in the way, not empty, so it cannot be deleted either.
    std::filesystem::create_directories("GFXE_WL1.EQU/x");
    ::testing::internal::CaptureStdout();
    // Starts at a value that differs from the expected 1, so a CreateHeaders that returns without
    // throwing ProgramExit fails the check below.
    int status = -1;
    try {
        CreateHeaders();
    } catch (const ProgramExit& e) {
        status = e.status;
    }
    std::string out = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(status, 1);
    EXPECT_NE(out.find("Couldn't create 'GFXE_WL1.EQU'!"), std::string::npos) << out;
    EXPECT_TRUE(std::filesystem::exists("GFXE_WL1.H"));  // complete before the second was begun
    const std::string first = Read("GFXE_WL1.H");
    // Read leaves the line ends alone, so the tail is spelled with CR LF here, unlike the expected
    // texts that go through Text.
    const std::string tail = "// Thank you for using TILMAK!\r\n//\r\n";
    ASSERT_GE(first.size(), tail.size());
    EXPECT_EQ(first.substr(first.size() - tail.size()), tail);
}

// A file that takes only part of its lines (a full disk, a size limit) must
// not end the run as if it were complete.
[[noreturn]] void HeadersPastASizeLimit(rlim_t limit) {
    // EXPECT_EXIT matches its pattern against the child's stderr, while the program reports on
    // stdout, so stdout is pointed at stderr.
    dup2(2, 1);
    // By default SIGXFSZ kills the process when a write passes the limit. Ignored, it lets the
    // write fail with an error that the program can report.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit lim{limit, limit};
    // The limit holds for the whole process and lowers the hard limit too, so this function must
    // run only in the child of a death test.
    setrlimit(RLIMIT_FSIZE, &lim);
    int status = 0;
    try {
        CreateHeaders();
    } catch (const ProgramExit& e) {
        status = e.status;
    }
    // _Exit doesn't flush stdio buffers, so without this the message could be lost before the
    // parent matches it.
    std::fflush(stdout);
    std::_Exit(status);
}

TEST_F(HeaderTest, AFileThatCannotBeWrittenWhole) {
    Number(0);
    // In this style the child starts the test program afresh and runs this test from its
    // beginning, so SetUp and Number are repeated there before the limit is set.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Both files are longer than 100 bytes, and the header is written first, so its name is the
    // one in the message.
    EXPECT_EXIT(HeadersPastASizeLimit(100), ::testing::ExitedWithCode(1), "Couldn't write 'GFXE_WL1.H': ");
}

}  // namespace
}  // namespace tilmak

// Fonts, pictures and sprites through the whole program: the records in the
// .TMP files, the header sources that name them, and the object modules.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/ilbm_writer.h"
#include "support/omf_reader.h"
#include "support/run_tilmak.h"

namespace tilmak::test {
namespace {

std::string Lines(const std::vector<std::string>& lines) {
    std::string s;
    for (const std::string& l : lines) s += l + "\r\n";
    return s;
}

void Put(Picture& p, int x, int y, uint8_t colour) { p.pixels[size_t(y * p.width + x)] = colour; }

// An EGA project: a font page with three marked characters, a title screen
// with its mask, a player screen with its mask.
void Project(const TempDir& dir) {
    IlbmOptions opt;
    opt.planes = 4;
    Picture font = MakePicture(320, 200);
    for (int x : {24, 30, 42}) Put(font, x, 24, 1);   // widths 8, 6, 10
    for (int x = 16; x < 24; x++) Put(font, x, 16, 1);
    dir.Write("FONTSE.LBM", MakeILBM(font, opt));
    Picture title = MakePicture(320, 200, 4);
    dir.Write("TITLEE.LBM", MakeILBM(title, opt));
    Picture mask = MakePicture(320, 200, 0);
    dir.Write("TITLEME.LBM", MakeILBM(mask, opt));
    Picture player = MakePicture(320, 200, 2);
    dir.Write("PLAYERE.LBM", MakeILBM(player, opt));
    Picture pmask = MakePicture(320, 200, 0);
    for (int x = 0; x < 16; x++)
        for (int y = 0; y < 3; y++) Put(pmask, x, y, 15);  // three transparent top rows
    dir.Write("PLAYERME.LBM", MakeILBM(pmask, opt));
}

TEST(ItemsRun, HeaderSourcesAndObjectModules) {
    TempDir dir;
    Project(dir);
    dir.Write("GAME.SCR", Lines({"BEGIN ABC", "START FONT", "LOAD FONTS", "GRAB 3,8,65", "START PIC", "LOAD TITLE",
                                 "LUMP TITLES", "GRAB 0,0,2,2,TITLE", "GRAB 2,0,1,1,MAP", "ENDLUMP", "START PICM",
                                 "LOAD TITLE", "GRAB 0,0,1,1,LOGO", "START SPRITES", "LOAD PLAYER",
                                 "GRAB 0,0,2,2,1,1,1,1,PLAYER,OX=1", "END"}));
    RunResult r = RunTilmak(dir.path(), {"-E", "-F", "-L", "-OBJ", "GAME.SCR"});
    ASSERT_EQ(r.status, 0) << r.out << r.err;

    // The font chunk: header, three records of 8 rows (EGA: 1, 1 and 2 bytes a row).
    std::vector<uint8_t> font = dir.Read("FONT.TMP");
    ASSERT_EQ(font.size(), 770u + 8 + 8 + 16);
    EXPECT_EQ(font[0], 8);
    EXPECT_EQ(font[2 + 2 * 65] | (font[3 + 2 * 65] << 8), 770);
    EXPECT_EQ(font[2 + 2 * 67] | (font[3 + 2 * 67] << 8), 786);
    EXPECT_EQ(font[514 + 65], 8);
    EXPECT_EQ(font[514 + 66], 6);
    EXPECT_EQ(font[514 + 67], 10);
    EXPECT_EQ(font[770], 0xFF);
    // Pictures: 32 bytes a cell; the masked one 40.
    EXPECT_EQ(dir.Read("PIC.TMP").size(), 32u * 4 + 32u);
    EXPECT_EQ(dir.Read("PICM.TMP").size(), 40u);
    // The sprite loses its three transparent rows: 13 rows of 5 x 2 bytes.
    EXPECT_EQ(dir.Read("SPRITE.TMP").size(), 5u * 2 * 13);

    // Chunks: STRUCTPIC 0, STRUCTPICM 1, STRUCTSPRITE 2, font 3, pictures 4 and 5, 6, sprite 7.
    const std::string h = dir.ReadText("GFXE_ABC.H");
    for (const char* line : {"\t\t// Lump Start\r\n\t\tTITLEPIC=4,\r\n", "\t\tMAPPIC,                              // 5\r\n",
                             "\t\tLOGOPICM=6,\r\n", "\t\tPLAYERSPR=7,\r\n", "#define TITLES_LUMP_START\t\t4\r\n",
                             "#define TITLES_LUMP_END\t\t\t5\r\n", "#define NUMCHUNKS    8\r\n",
                             "#define STRUCTSPRITE 2\r\n", "#define STARTSPRITES 7\r\n", "// Graphics .H file for .ABC\r\n"})
        EXPECT_NE(h.find(line), std::string::npos) << line << "\n" << h;
    const std::string equ = dir.ReadText("GFXE_ABC.EQU");
    for (const char* line : {"TITLEPIC\t\t\t=\t4\r\n", "PLAYERSPR\t\t\t=\t7\r\n", "NUMEXTERN  \t=\t0\r\n"})
        EXPECT_NE(equ.find(line), std::string::npos) << line << "\n" << equ;

    // The object modules hold the header and dictionary files.
    ASSERT_TRUE(dir.Exists("ABCEHEAD.OBJ"));
    ASSERT_TRUE(dir.Exists("ABCEDICT.OBJ"));
    Linked head = Link(dir.Read("ABCEHEAD.OBJ"));
    EXPECT_EQ(head.module, "EGAHEAD.ABC ");
    EXPECT_EQ(head.pubname, "_EGAhead");
    EXPECT_EQ(head.segname, "EGA_grafixheader");
    EXPECT_EQ(head.pubgroup, 0);
    EXPECT_EQ(head.data, dir.Read("EGAHEAD.ABC"));
    EXPECT_EQ(head.data.size(), 9u * 3);
    Linked dict = Link(dir.Read("ABCEDICT.OBJ"));
    EXPECT_EQ(dict.module, "EGADICT.ABC ");
    EXPECT_EQ(dict.pubname, "_EGAdict");
    EXPECT_EQ(dict.groupname, "DGROUP");
    EXPECT_EQ(dict.seglength, 0x400);
    EXPECT_EQ(dict.data, dir.Read("EGADICT.ABC"));
    EXPECT_NE(r.out.find("OBJ files created."), std::string::npos) << r.out;
}

TEST(ItemsRun, FontStopsLeaveTheTemporaryFiles) {
    struct Case { const char* grab; const char* text; };
    const Case cases[] = {
        {"GRAB 7,8,250", "       at ASCII 250 and grabbing 7 chars! TOO MUCH!"},
        {"GRAB 4,8,65", "        only find 3!"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.grab);
        TempDir dir;
        Project(dir);
        dir.Write("GAME.SCR", Lines({"BEGIN ABC", "START PIC", "LOAD TITLE", "GRAB 0,0,1,1,A", "START FONT",
                                     "LOAD FONTS", k.grab, "END"}));
        RunResult r = RunTilmak(dir.path(), {"-E", "-F", "GAME.SCR"});
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.out.find(k.text), std::string::npos) << r.out;
        EXPECT_TRUE(dir.Exists("PIC.TMP"));
        EXPECT_FALSE(dir.Exists("GFXE_ABC.H"));
    }
}

TEST(ItemsRun, AMaskScreenOfTheScreensOwnLargeSizeIsTaken) {
    // 640x350 on EGA: both screens are read with that size, the bottom-right cell included.
    TempDir dir;
    IlbmOptions opt;
    opt.planes = 4;
    Picture screen = MakePicture(640, 350, 0);
    Put(screen, 639, 343, 5);
    Picture mask = MakePicture(640, 350, 0);
    Put(mask, 632, 336, 1);
    dir.Write("BIGE.LBM", MakeILBM(screen, opt));
    dir.Write("BIGME.LBM", MakeILBM(mask, opt));
    dir.Write("GAME.SCR", Lines({"BEGIN ABC", "START PICM", "LOAD BIG", "GRAB 79,42,1,1,CORNER", "START SPRITES",
                                 "LOAD BIG", "GRAB 78,40,2,2,0,0,0,0,S", "START TILE16M", "LOAD BIG", "GRAB 18",
                                 "END"}));
    RunResult r = RunTilmak(dir.path(), {"-E", "-F", "-L", "GAME.SCR"});
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    // Mask block, then planes 0 to 3, 8 rows of one byte each.
    std::vector<uint8_t> want(40, 0);
    want[0] = 0x80;
    want[8 + 7] = want[24 + 7] = 0x01;
    EXPECT_EQ(dir.Read("PICM.TMP"), want);
    EXPECT_EQ(dir.Read("SPRITE.TMP").size(), 5u * 2 * 16);
    EXPECT_EQ(dir.Read("TILE16M.TMP").size(), 160u * 12);
}

TEST(ItemsRun, AScreenOfAnOddWidthIsGrabbedPaddedWithColour0) {
    // A 380-pixel brush: the cell over pixels 376 to 383 holds its last four
    // pixels and four of the padding; a cell past 383 is off the screen.
    TempDir dir;
    IlbmOptions opt;
    opt.planes = 4;
    opt.compress = true;
    dir.Write("BRUSHE.LBM", MakeILBM(MakePicture(380, 16, 15), opt));
    dir.Write("GAME.SCR", Lines({"BEGIN ABC", "START PIC", "LOAD BRUSH", "GRAB 47,1,1,1,EDGE", "END"}));
    RunResult r = RunTilmak(dir.path(), {"-E", "-F", "-L", "GAME.SCR"});
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(dir.Read("PIC.TMP"), std::vector<uint8_t>(32, 0xF0));

    TempDir past;
    past.Write("BRUSHE.LBM", MakeILBM(MakePicture(380, 16, 15), opt));
    past.Write("GAME.SCR", Lines({"BEGIN ABC", "START PIC", "LOAD BRUSH", "GRAB 48,0,1,1,PAST", "END"}));
    r = RunTilmak(past.path(), {"-E", "-F", "GAME.SCR"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("ERROR: The PIC 'PAST' reaches outside the screen!"), std::string::npos) << r.out;
}

}  // namespace
}  // namespace tilmak::test

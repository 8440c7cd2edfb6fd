/*
 * Runs the picture grabber on GRAB lines over screens built in memory, then checks the stored
 * bytes, sizes, offsets, names and counts. Plain pictures are counted in Data[8] and masked ones
 * in Data[9], with separate size, offset and name tables. A successful grab appends at the shared
 * offset, so results pile up within a test unless Data and offset are reset. Refusals are caught
 * through Run, and the counts and offset checked after them must stand as they were before.
 */
#include "itemfixture.h"

namespace tilmak::testing_items {
namespace {

// The base SetUp leaves a blank, unmasked 320 x 200 EGA screen, so a test that makes no Screen
// call works at 32 bytes a cell: 8 rows of one byte in 4 planes.
class PicTest : public ItemTest {
protected:
    void SetUp() override {
        ItemTest::SetUp();
        type = PICTYPE;  // the section's type, which a flush of the buffer goes by
    }
};

std::string NameOf(std::vector<char>& names, int n) { return std::string(NameEntry(names, n)); }

TEST_F(PicTest, SizesPerAdapter) {
    struct Case { char fmt; grabtype type; const char* line; int32_t bytes; PicStruct stored; };
    // Numbers on the line are cells of 8 x 8 pixels, and the stored width is in bytes. 40 x 25
    // cells take 320 x 200 = 64000 bytes on VGA, 40 x 200 x 4 planes = 32000 on EGA and 80 x 200 =
    // 16000 on CGA. A mask adds 64, 8 or 16 bytes a cell: 200 masked EGA cells take 200 x 40 =
    // 8000.
    const Case cases[] = {
        {'V', PICTYPE, "GRAB 0,0,40,25,TITLE\r\n", 64000, {320, 200}},
        {'E', PICTYPE, "GRAB 0,0,40,25,TITLE\r\n", 32000, {40, 200}},
        {'C', PICTYPE, "GRAB 0,0,40,25,TITLE\r\n", 16000, {80, 200}},
        {'V', PICMTYPE, "GRAB 0,0,20,10,LOGO\r\n", 25600, {160, 80}},
        {'E', PICMTYPE, "GRAB 0,0,20,10,LOGO\r\n", 8000, {20, 80}},
        {'C', PICMTYPE, "GRAB 0,0,20,10,LOGO\r\n", 6400, {40, 80}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(::testing::Message() << k.fmt << " " << k.line);
        Screen(k.fmt, 320, 200, true);
        // With the counts and offset back at zero, each case lands in entry 0 of its tables and
        // starts at byte 0.
        std::memset(Data, 0, sizeof Data);
        offset = 0;
        Line(k.line);
        type = k.type;
        GrabPics(k.type);
        const int d = k.type == PICMTYPE ? 9 : 8;
        const PicStruct& p = (k.type == PICMTYPE ? PicmTable : PicTable)[0];
        std::vector<int32_t>& offs = k.type == PICMTYPE ? PicMOffs : PicOffs;
        EXPECT_EQ(offset, k.bytes);
        EXPECT_EQ(p.width, k.stored.width);
        EXPECT_EQ(p.height, k.stored.height);
        EXPECT_EQ(offs[0], 0);
        // The offset table holds one entry more than there are pictures: the one after the last
        // picture marks its end.
        EXPECT_EQ(offs[1], k.bytes);
        EXPECT_EQ(Data[d].num, 1);
        EXPECT_EQ(Data[d].offset, k.bytes);
        EXPECT_EQ(NameOf(k.type == PICMTYPE ? PicMNames : PicNames, 0), k.type == PICMTYPE ? "LOGO" : "TITLE");
    }
}

TEST_F(PicTest, Names) {
    struct Case { const char* line; const char* name; };
    const Case cases[] = {
        {"GRAB 0,0,1,1,TITLE\r\n", "TITLE"},          // CR LF dropped
        {"GRAB 0,0,1,1,HOUSE \r\n", "HOUSE "},        // a trailing blank stays
        {"GRAB 0 0 1 1 MY_PIC2\r\n", "MY_PIC2"},      // blanks separate
        {"GRAB 0,0,1,1,  9LIVES\r\n", "LIVES"},       // the name starts at a capital letter
        {"GRAB 0,0,1,1\r\n", ""},
        {"GRAB 0,0,1,1,ABCDEFGHIJKLMNOPQRSTUVWXYZABCDE\r\n", "ABCDEFGHIJKLMNOPQRSTUVWXYZABCDE"},  // 31
    };
    // Nothing is reset between the cases, so n follows the table index of the picture just
    // grabbed.
    int n = 0;
    for (const Case& k : cases) {
        Line(k.line);
        GrabPics(PICTYPE);
        EXPECT_EQ(NameOf(PicNames, n), k.name) << k.line;
        // Even the 31-character name leaves the last byte of its entry zero, which ends the
        // string.
        EXPECT_EQ(PicNames[size_t(n * NAMELEN + NAMELEN - 1)], 0);
        n++;
    }
}

TEST_F(PicTest, NamesOf32CharactersAreRefused) {
    // 26 letters and 6 more make 32, one too many for an entry that must keep its closing zero.
    Line("GRAB 0,0,1,1,ABCDEFGHIJKLMNOPQRSTUVWXYZABCDEF\r\n");
    Stop s = Run([] { GrabPics(PICTYPE); });
    EXPECT_EQ(s.status, 1);
    EXPECT_NE(s.out.find("ERROR: The PIC name 'ABCDEFGHIJKLMNOPQRSTUVWXYZABCDEF' is longer than 31 characters!"),
              std::string::npos)
        << s.out;
    EXPECT_EQ(Data[8].num, 0);
    EXPECT_EQ(offset, 0);
}

TEST_F(PicTest, MissingNumbersCountAsZero) {
    Line("GRAB 2,3\r\n");
    GrabPics(PICTYPE);
    EXPECT_EQ(Data[8].num, 1);
    // Width and height are the missing numbers, so the picture takes a table entry but no bytes.
    EXPECT_EQ(offset, 0);
    EXPECT_EQ(PicTable[0].width, 0);
    EXPECT_EQ(PicTable[0].height, 0);
}

TEST_F(PicTest, TwoPicturesFollowEachOther) {
    Line("GRAB 0,0,2,3,ONE\r\n");
    GrabPics(PICTYPE);
    Line("GRAB 1,1,4,1,TWO\r\n");
    GrabPics(PICTYPE);
    EXPECT_EQ(PicOffs[0], 0);
    // ONE covers 2 x 3 = 6 cells, or 192 bytes; TWO covers 4 x 1 = 4 cells and ends at 320.
    EXPECT_EQ(PicOffs[1], 32 * 6);
    EXPECT_EQ(PicOffs[2], 32 * 6 + 32 * 4);
    EXPECT_EQ(offset, 32 * 10);
    EXPECT_EQ(Data[8].offset, 32 * 10);
    EXPECT_EQ(NameOf(PicNames, 1), "TWO");
}

TEST_F(PicTest, TheTableLimit) {
    maxpics = 3;
    Screen('E', 320, 200, true);
    const char* const lines[] = {"GRAB 0,0,1,1,P1\r\n", "GRAB 0,0,1,1,P2\r\n", "GRAB 0,0,1,1,P3\r\n"};
    for (const char* line : lines) {
        Line(line);
        GrabPics(PICTYPE);
    }
    type = PICMTYPE;
    for (const char* line : lines) {
        Line(line);
        GrabPics(PICMTYPE);
    }
    // The limit holds for each kind by itself: three of both are taken, six in all.
    EXPECT_EQ(Data[8].num, 3);
    EXPECT_EQ(Data[9].num, 3);
    std::ofstream("PIC.TMP") << "x";
    pc::SpeakerOn(1500);
    for (grabtype t : {PICTYPE, PICMTYPE}) {
        type = t;
        // The line buffer still holds P3's line, which was accepted before, so only the full table
        // can stop it here.
        Stop s = Run([t] { GrabPics(t); });
        EXPECT_EQ(s.status, 1);
        EXPECT_NE(s.out.find("ERROR: You have reached the limit of PICS that can be grabbed.\n"
                                "       A change to TILMAK is required -- contact Zelvane!\n"),
                  std::string::npos)
            << s.out;
    }
    EXPECT_FALSE(pc::speakerOn);
    EXPECT_TRUE(std::filesystem::exists("PIC.TMP"));
    EXPECT_EQ(Data[8].num, 3);
}

TEST_F(PicTest, RectanglesOutsideTheScreenAreRefused) {
    // 40 x 25 cells is the whole 320 x 200 screen; zero sizes inside it are taken.
    for (const char* line : {"GRAB 0,0,41,1,WIDE\r\n", "GRAB 39,0,2,1,WIDE\r\n", "GRAB 0,24,1,2,WIDE\r\n",
                             "GRAB 0,0,1,40000,WIDE\r\n", "GRAB 41,0,0,0,WIDE\r\n"}) {
        // Position plus size decides: 39 + 2 = 41 passes column 40, and 24 + 2 = 26 passes row 25.
        // A start at 41 is refused even with no size.
        Line(line);
        Stop s = Run([] { GrabPics(PICTYPE); });
        EXPECT_EQ(s.status, 1) << line;
        EXPECT_NE(s.out.find("ERROR: The PIC 'WIDE' reaches outside the screen!"), std::string::npos) << s.out;
    }
    EXPECT_EQ(Data[8].num, 0);
    for (const char* line : {"GRAB 39,24,1,1,CORNER\r\n", "GRAB 40,25,0,0,EMPTY\r\n", "GRAB 5,5,0,3,NONE\r\n"}) {
        Line(line);
        GrabPics(PICTYPE);
    }
    EXPECT_EQ(Data[8].num, 3);
    // Only CORNER adds bytes; the two pictures with a zero side are counted but store nothing.
    EXPECT_EQ(offset, 32);
}

TEST_F(PicTest, ScreensMustBeLoaded) {
    lbmscreen.clear();
    Line("GRAB 0,0,1,1,P\r\n");
    Stop s = Run([] { GrabPics(PICTYPE); });
    EXPECT_NE(s.out.find("You haven't loaded a screen for PIC yet!"), std::string::npos) << s.out;
    // This reload brings the screen back without a mask, so the masked grab gets past the first
    // check and stops at the second.
    Screen('E');
    s = Run([] { GrabPics(PICMTYPE); });
    EXPECT_NE(s.out.find("You haven't loaded a mask screen for PICM yet!"), std::string::npos) << s.out;
}

TEST_F(PicTest, APictureThatWouldPassTheBufferStopsBeforeItIsWritten) {
    Screen('V', 320, 200, true);
    Line("GRAB 0,0,40,25,FULL\r\n");
    Stop s = Run([] { GrabPics(PICMTYPE); });  // 128000 bytes never fit
    EXPECT_EQ(s.status, 1);
    EXPECT_NE(s.out.find("ERROR!: The VGA data buffer is too small!\nContact Zelvane for a full refund!\n"),
              std::string::npos)
        << s.out;
    EXPECT_EQ(offset, 0);
    EXPECT_EQ(Data[9].num, 0);

    // 64000 bytes fit from 0 but not from 20000.
    type = PICTYPE;
    offset = 20000;
    s = Run([] { GrabPics(PICTYPE); });
    EXPECT_EQ(s.status, 1);
    EXPECT_EQ(offset, 20000);
    // 17920 + 64000 = 81920, and ending on the limit itself still fits; from 20000 the end would
    // be 84000.
    offset = 17920;  // ends exactly at bufmax
    GrabPics(PICTYPE);
    EXPECT_EQ(Data[8].num, 1);
}

}  // namespace
}  // namespace tilmak::testing_items

namespace tilmak::testing_items {
namespace {

TEST_F(PicTest, MaskedRecordAndItsDisplay) {
    // EGA, one cell at (1, 1): pixel (8, 8) in colour 5 and the mask's
    // pixel (9, 8) odd (transparent).
    Screen('E', 320, 200, true);
    Pixel(lbmscreen, 8, 8, 5);
    // Colour 15 sets this pixel's bit in all four planes, so the zeros expected below show that
    // the mask clears it.
    Pixel(lbmscreen, 9, 8, 15);
    Pixel(maskscreen, 9, 8, 1);
    type = PICMTYPE;
    Line("GRAB 1,1,1,1,CELL\r\n");
    GrabPics(PICMTYPE);
    ASSERT_EQ(offset, 40);
    std::vector<uint8_t> want(40, 0);
    // Pixel 9 is the second of its byte, 80h >> 1 = 40h, and a set mask bit means transparent.
    // Colour 5 is binary 101, so pixel 8 appears in planes 0 and 2 only. The mask and each plane
    // take 8 bytes, 40 in all.
    want[0] = 0x40;       // mask block
    want[8] = 0x80;       // plane 0: the transparent pixel's bit cleared
    want[16] = 0x00;      // plane 1
    want[24] = 0x80;      // plane 2
    want[32] = 0x00;      // plane 3
    EXPECT_EQ(std::vector<uint8_t>(databuffer.begin(), databuffer.begin() + 40), want);
    EXPECT_EQ(pc::planes[0][0], 0x80);  // stacked at the top-left corner
    EXPECT_EQ(pc::planes[2][0], 0x80);
    EXPECT_EQ(globalx, 1);
}

}  // namespace
}  // namespace tilmak::testing_items

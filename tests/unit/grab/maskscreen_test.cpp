// A mask screen whose size or depth differs from its screen's: every item
// grabber stops before it stores anything, naming both files.
#include "itemfixture.h"

namespace tilmak::testing_items {
namespace {

class MaskScreenTest : public ItemTest {};

TEST_F(MaskScreenTest, EveryItemGrabberRefusesIt) {
    struct Grabber {
        grabtype t;
        const char* line;
        int d;
        void (*grab)();
    };
    const Grabber grabbers[] = {
        {FONTMTYPE, "GRAB 1,8,32\r\n", 1, [] { GrabFont(FONTMTYPE); }},
        {PICMTYPE, "GRAB 0,0,1,1,P\r\n", 9, [] { GrabPics(PICMTYPE); }},
        {SPRITETYPE, "GRAB 0,0,1,1,0,0,0,0,S\r\n", 10, [] { GrabSprites(); }},
        // A mask left from a masked section: the screen is read with its size too.
        {PICTYPE, "GRAB 0,0,1,1,P\r\n", 8, [] { GrabPics(PICTYPE); }},
        {FONTTYPE, "GRAB 1,8,32\r\n", 0, [] { GrabFont(FONTTYPE); }},
    };
    struct Pair {
        char fmt;
        LBMtype mask;
        const char* message;
    };
    const Pair pairs[] = {
        {'E', {640, 350, 4},
         "ERROR: The mask screen 'SCREENM.LBM' is 640x350 with 4 planes, but its screen 'SCREEN.LBM' is 320x200 "
         "with 4 planes!"},
        {'V', {320, 100, 8},
         "ERROR: The mask screen 'SCREENM.LBM' is 320x100 with 8 planes, but its screen 'SCREEN.LBM' is 320x200 "
         "with 8 planes!"},
        {'C', {312, 200, 2},
         "ERROR: The mask screen 'SCREENM.LBM' is 312x200 with 2 planes, but its screen 'SCREEN.LBM' is 320x200 "
         "with 2 planes!"},
        {'E', {320, 200, 8},
         "ERROR: The mask screen 'SCREENM.LBM' is 320x200 with 8 planes, but its screen 'SCREEN.LBM' is 320x200 "
         "with 4 planes!"},
    };
    for (const Grabber& g : grabbers)
        for (const Pair& p : pairs) {
            SCOPED_TRACE(std::string(typelist[g.t]) + " " + p.fmt + " " + std::to_string(p.mask.width) + "x" +
                         std::to_string(p.mask.height) + "x" + std::to_string(p.mask.planes));
            Screen(p.fmt, 320, 200, true);
            std::memset(Data, 0, sizeof Data);
            offset = 0;
            type = g.t;
            // The mask was loaded last: CurrentLBM is its size.
            maskfile.lbm = CurrentLBM = p.mask;
            Line(g.line);
            Stop s = Run(g.grab);
            EXPECT_EQ(s.status, 1);
            EXPECT_NE(s.out.find(p.message), std::string::npos) << s.out;
            EXPECT_EQ(Data[g.d].num, 0);
            EXPECT_EQ(Data[g.d].offset, 0);
            EXPECT_EQ(offset, 0);
        }
}

TEST_F(MaskScreenTest, AMatchingMaskOfAnySizeIsTaken) {
    Screen('E', 640, 350, true);
    type = PICMTYPE;
    Pixel(lbmscreen, 639, 343, 5);
    Line("GRAB 79,42,1,1,CORNER\r\n");
    GrabPics(PICMTYPE);
    ASSERT_EQ(Data[9].num, 1);
    // Mask block, then planes 0 to 3; the corner pixel is the last of its plane rows.
    EXPECT_EQ(databuffer[7], 0x00);
    EXPECT_EQ(databuffer[8 + 7], 0x01);
    EXPECT_EQ(databuffer[16 + 7], 0x00);
    EXPECT_EQ(databuffer[24 + 7], 0x01);
}

}  // namespace
}  // namespace tilmak::testing_items

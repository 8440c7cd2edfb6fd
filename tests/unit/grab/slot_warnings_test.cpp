// What a tile GRAB says of its slots on standard error: slots the mark makes
// empty although they hold art, numbers of an 8x8 set that close up over
// empty slots, and the section a count above the page's limit belongs to.
#include "grabfixture.h"

namespace tilmak::grabtest {
namespace {

class SlotWarnings : public GrabTest {
protected:
    struct Said {
        Stop stop;
        std::string err;
    };
    Said Grab(grabtype t, const char* line) {
        type = t;
        Line(line);
        Said s;
        ::testing::internal::CaptureStderr();
        s.stop = Stopped([&] { GrabTile(t); });
        s.err = ::testing::internal::GetCapturedStderr();
        return s;
    }
    // The slot's whole square in one colour, the mark in its corner.
    void MarkedSquare(int x, int y, int size, uint8_t background, uint8_t mark) {
        Fill(px, x, y, size, size, background);
        Fill(px, x, y, 8, 1, mark);
        Fill(px, x, y, 1, 8, mark);
    }
};

TEST_F(SlotWarnings, ASlotTakenAsEmptyThatHoldsArtIsNamed) {
    struct Case {
        const char* what;
        char fmt;
        grabtype t;
        uint8_t background, mark;   // of slot 1, whose mark is in its top-left corner
        int artX, artY;             // a pixel of colour 1 in slot 1, or -1
        bool warns;
    };
    const Case cases[] = {
        {"VGA, a tile on colour 15", 'V', TILE16TYPE, 15, 15, 9, 9, true},
        {"VGA, a white tile", 'V', TILE16TYPE, 31, 31, -1, 0, true},
        {"VGA, a tile on 255 beside the ALT grid's neighbours", 'V', ALT16TYPE, 255, 255, 12, 3, true},
        {"VGA, the mark alone, in 47", 'V', TILE16TYPE, 0, 47, -1, 0, false},
        {"EGA, art past the mark's block", 'E', TILE16TYPE, 0, 15, 12, 12, true},
        {"EGA, the mark alone", 'E', TILE32TYPE, 0, 15, -1, 0, false},
        {"CGA, art in the pixels the mark test passes over", 'C', TILE8TYPE, 0, 3, 5, 4, true},
        // The grabber looks at 4 pixels of CGA's top row; a line drawn
        // across all 8 is the mark all the same.
        {"CGA, the mark's line the whole 8 pixels", 'C', TILE8TYPE, 0, 3, -1, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Screen(c.fmt);
        const int size = c.t == TILE8TYPE ? 8 : c.t == TILE32TYPE ? 32 : 16;
        const int x = c.t == ALT16TYPE ? 40 : c.t == TILE8TYPE ? 32 : c.t == TILE32TYPE ? 56 : 40;
        const int y = c.t == ALT16TYPE ? 0 : 16;
        Fill(px, 16, 16, size, size, 2);   // slot 0: a tile
        MarkedSquare(x, y, size, c.background, c.mark);
        if (c.artX >= 0) px[size_t(y + c.artY) * W + x + c.artX] = 1;
        Build();
        const Said s = Grab(c.t, "GRAB 1\r\n");
        ASSERT_FALSE(s.stop.stopped) << s.stop.out;
        // The rule stays: the slot stores nothing.
        EXPECT_EQ(Sparse[size_t(newtype[c.t]) * totalobjects + 1], 1);
        const std::string named = "slot 1 of this " + std::string(typelist[c.t]) + " GRAB is taken as empty but holds art";
        if (c.warns)
            EXPECT_NE(s.err.find(named), std::string::npos) << s.err;
        else
            EXPECT_EQ(s.err.find("taken as empty"), std::string::npos) << s.err;
    }
}

TEST_F(SlotWarnings, EverySlotTakenAsEmptyWithArtIsListed) {
    Screen('V');
    for (int k : {2, 5, 7, 9}) MarkedSquare(16 + k * 24, 16, 16, 15, 15);
    Build();
    const Said s = Grab(TILE16TYPE, "GRAB 18\r\n");
    EXPECT_NE(s.err.find("slots 2, 5, 7 and 9 of this TILE16 GRAB are taken as empty but hold art"), std::string::npos)
        << s.err;
    EXPECT_NE(s.err.find("(15, 31, ..., 255)"), std::string::npos) << s.err;
}

// Art in every slot of a TILE8 page but slot 17, which is marked empty:
// slot 18 becomes tile 17, slot 36 (the next row) tile 18, slot 400 tile 212.
TEST_F(SlotWarnings, NumbersOfAnEightByEightSetCloseUpOverEmptySlots) {
    struct Case {
        const char* what;
        grabtype t;
        bool t8;
        int marked;               // the slot marked empty; -1 none
        const char* line;
        std::string says;         // empty: no such warning
    };
    const Case cases[] = {
        {"TILE8, slot 17 empty", TILE8TYPE, false, 17, "GRAB\r\n", "tile numbers close up: slot 18 is tile 17, as slot 17"},
        {"TILE8M, slot 17 empty", TILE8MTYPE, false, 17, "GRAB\r\n", "tile numbers close up: slot 18 is tile 17"},
        {"ALT8, slot 40 empty", ALT8TYPE, false, 40, "GRAB\r\n", "tile numbers close up: slot 41 is tile 40"},
        {"with -T8 every slot keeps its number", TILE8TYPE, true, 17, "GRAB\r\n", ""},
        {"an empty slot after the last tile", TILE8TYPE, false, 18, "GRAB 36\r\n", ""},
        {"the slots past the page's edge", TILE8TYPE, false, -1, "GRAB\r\n", ""},
        {"16x16 tiles are coded one by one", TILE16TYPE, false, 5, "GRAB\r\n", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Screen('E');
        Data[newtype[c.t]].num = 0;   // a set of its own
        cmpt8 = c.t8;
        Pattern(px, 15);
        const bool alt = c.t == ALT8TYPE;
        const int perRow = c.t == TILE16TYPE ? 18 : 36, step = alt ? 8 : c.t == TILE16TYPE ? 24 : 16;
        const int xadd = 16, yadd = 16;
        if (c.marked >= 0) Mark(xadd + c.marked % perRow * step, yadd + c.marked / perRow * step, 15);
        Build();
        const Said s = Grab(c.t, c.line);
        ASSERT_FALSE(s.stop.stopped) << s.stop.out;
        if (c.says.empty())
            EXPECT_EQ(s.err.find("close up"), std::string::npos) << s.err;
        else
            EXPECT_NE(s.err.find(c.says), std::string::npos) << s.err;
    }
    cmpt8 = 0;
}

// A set runs on across GRABs: the tiles of the pages before count.
TEST_F(SlotWarnings, TheTileNumberCountsTheSetsEarlierPages) {
    Screen('E');
    Pattern(px, 15);
    Build();
    ASSERT_EQ(Grab(TILE8TYPE, "GRAB 36\r\n").err.find("close up"), std::string::npos);   // 19 tiles
    Mark(16 + 2 * 16, 16, 15);
    Build();
    const Said s = Grab(TILE8TYPE, "GRAB 36\r\n");
    EXPECT_NE(s.err.find("tile numbers close up: slot 3 is tile 21, as slot 2"), std::string::npos) << s.err;
}

// Tiles of colour 0 alone after the empty slot take numbers too, but the
// first art is what the warning names.
TEST_F(SlotWarnings, BlankTilesAfterTheEmptySlotAreNoArt) {
    Screen('E');
    Pattern(px, 15);
    Mark(16 + 2 * 16, 16, 15);
    Fill(px, 16 + 3 * 16, 16, 8, 8, 0);
    Fill(px, 16 + 4 * 16, 16, 8, 8, 0);
    Build();
    const Said s = Grab(TILE8TYPE, "GRAB 36\r\n");
    EXPECT_NE(s.err.find("tile numbers close up: slot 5 is tile 4, as slot 2"), std::string::npos) << s.err;
}

TEST_F(SlotWarnings, ACountAboveThePagesLimitNamesTheSection) {
    struct Case {
        grabtype t;
        const char* line;
        const char* message;   // on standard output, as it always was
        const char* note;
    };
    const Case cases[] = {
        {TILE16TYPE, "GRAB 144\r\n", "ERROR: You can't grab more than 96 TILE8s on a page!",
         "this is a TILE16 section: GRAB n takes n up to 96 of its slots, in whole rows of 18; GRAB alone takes the "
         "whole page, 144 slots"},
        {ALT32MTYPE, "GRAB 55\r\n", "ERROR: You can't grab more than 54 TILE8s on a page!",
         "this is an ALT32M section: GRAB n takes n up to 54 of its slots, in whole rows of 9; GRAB alone takes the "
         "whole page, 54 slots"},
        {TILE8TYPE, "GRAB 229\r\n", "ERROR: You can't grab more than 228 TILE8s on a page!",
         "this is a TILE8 section: GRAB n takes n up to 228 of its slots, in whole rows of 36; GRAB alone takes the "
         "whole page, 432 slots"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        Screen('E');
        const Said s = Grab(c.t, c.line);
        EXPECT_EQ(s.stop.status, 1);
        EXPECT_NE(s.stop.out.find(c.message), std::string::npos) << s.stop.out;
        EXPECT_EQ(s.stop.out.find("section"), std::string::npos) << s.stop.out;
        EXPECT_NE(s.err.find(std::string("note: ") + c.note + "\n"), std::string::npos) << s.err;
    }
}

}  // namespace
}  // namespace tilmak::grabtest

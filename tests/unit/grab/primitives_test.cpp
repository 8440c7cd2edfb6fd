// The grab and blit primitives of the three adapters: item layouts, masks,
// trimming, the -BIT rule, stacking, clipping and the display switches.
#include "grabfixture.h"

namespace tilmak::grabtest {
namespace {

// The primitives work on shared globals: the grab buffer, the stacking position in globalx,
// globaly and globalmaxh, and the results in Optimum and setbit. Screen comes first in a test
// because it picks the adapter that the common entry points then serve. Horizontal positions in
// the stacking are byte columns, 4 pixels wide on CGA, 8 on EGA and 1 on VGA.
class Primitives : public GrabTest {};

// A 16x16 item is 4 * 16 = 64 bytes on CGA, 2 * 16 * 4 = 128 on EGA and 256 on VGA. The mask
// doubles CGA and VGA but adds only one 32-byte plane on EGA. The item is stored from byte 10, so
// the bytes on either side of it can show a write outside its range.
TEST_F(Primitives, ItemSizesAndLayoutsPerAdapter) {
    struct Case {
        char fmt;
        bool masked;
        size_t size;
    };
    const Case cases[] = {{'C', false, 64}, {'C', true, 128}, {'E', false, 128},
                          {'E', true, 160}, {'V', false, 256}, {'V', true, 512}};
    for (const Case& k : cases) {
        SCOPED_TRACE(std::string(1, k.fmt) + (k.masked ? " masked" : ""));
        Screen(k.fmt);
        Pattern(px, k.fmt == 'C' ? 4 : k.fmt == 'E' ? 16 : 256);
        Pattern(mpx, 3);
        Build();
        databuffer.assign(size_t(bufmax), UNTOUCHED);
        if (k.masked)
            DoMGrab(16, 8, 16, 16, 10, 0, TILE16MTYPE);
        else
            DoGrab(16, 8, 16, 16, 10);
        int ppb = PixelsPerByte(k.fmt);
        auto want = k.masked ? Masked(16 / ppb, 8, 16 / ppb, 16) : Unmasked(16 / ppb, 8, 16 / ppb, 16);
        ASSERT_EQ(want.size(), k.size);
        EXPECT_EQ(Buffer(10, k.size), want);
        EXPECT_EQ(databuffer[9], UNTOUCHED);
        EXPECT_EQ(databuffer[10 + k.size], UNTOUCHED);
    }
}

// The entry points take pixels and the adapter's grabber takes bytes, with any remainder dropped.
// On EGA x 23 becomes 23 / 8 = 2 and width 15 becomes 1. On CGA a width of 3 becomes 0, so nothing
// is stored and byte 0 stays untouched.
TEST_F(Primitives, EntryPointsDivideXAndWidthTowardZero) {
    struct Case {
        char fmt;
        int16_t x, w;
        int xb, wb;
    };
    const Case cases[] = {{'E', 16, 16, 2, 2}, {'E', 23, 15, 2, 1}, {'C', 13, 10, 3, 2},
                          {'C', 4, 3, 1, 0},   {'V', 13, 10, 13, 10}};
    for (const Case& k : cases) {
        SCOPED_TRACE(std::string(1, k.fmt) + " x=" + std::to_string(k.x) + " w=" + std::to_string(k.w));
        Screen(k.fmt);
        Pattern(px, k.fmt == 'C' ? 4 : 16);
        Build();
        databuffer.assign(size_t(bufmax), UNTOUCHED);
        DoGrab(k.x, 5, k.w, 3, 0);
        auto want = Unmasked(k.xb, 5, k.wb, 3);
        EXPECT_EQ(Buffer(0, want.size()), want);
        EXPECT_EQ(databuffer[want.size()], UNTOUCHED);
    }
}

TEST_F(Primitives, VgaMaskIsFFForEveryColourButZero) {
    Screen('V');
    const uint8_t maskColours[6] = {7, 0, 255, 1, 0, 128};
    for (int i = 0; i < 6; i++) {
        mpx[i] = maskColours[i];
        px[i] = uint8_t(0x21 + i);
    }
    Build();
    VGAMgrab(0, 0, 6, 1, 0, 0, PICMTYPE);
    // The first six bytes are the mask and the next six the data. Only pixels 1 and 4 have mask
    // colour 0, so only their colours 0x22 and 0x25 survive; under FF the data is cleared to 0.
    EXPECT_EQ(Buffer(0, 12), (std::vector<uint8_t>{0xFF, 0, 0xFF, 0xFF, 0, 0xFF, 0, 0x22, 0, 0, 0x25, 0}));
    EXPECT_EQ(setbit, 0);
}

TEST_F(Primitives, CgaMask30MakesOnlyTheSecondPixelTransparent) {
    Screen('C');
    Fill(px, 0, 0, 4, 1, 3);  // screen byte FF
    // Each pixel takes two bits, the leftmost on top, so colour 3 in pixel 1 gives 00110000. The
    // data keeps the other bits: FF without 30 is CF.
    mpx[1] = 3;               // mask byte 30
    Build();
    CGAMgrab(0, 0, 1, 1, 0, 0, PICMTYPE);
    EXPECT_EQ(databuffer[0], 0x30);
    EXPECT_EQ(databuffer[1], 0xCF);
    pc::FillB800(0, 0xAA, 16384);  // background colour 2
    CGAMblit(0, 0, 1, 1, databuffer.data());
    // The background AA shows through the mask as AA & 30 = 20, and with the data CF that makes
    // EF.
    EXPECT_EQ(CgaDisplay(0, 0), 0xEF);  // pixels 3, 2, 3, 3
}

TEST_F(Primitives, EgaMaskIsPlaneZeroOfTheMaskScreen) {
    Screen('E');
    // Only the lowest bit of a mask colour counts: 1, 3, 5 and 15 are transparent, while 2, 4 and
    // 14 are opaque although they are not 0. That gives 10101010, AA, and leaves 55 of the full
    // data in each plane.
    const uint8_t maskColours[8] = {1, 2, 3, 4, 5, 0, 15, 14};
    for (int i = 0; i < 8; i++) mpx[i] = maskColours[i];
    Fill(px, 0, 0, 8, 1, 15);
    Build();
    EGAMgrab(0, 0, 1, 1, 0, 0, PICMTYPE);
    EXPECT_EQ(Buffer(0, 5), (std::vector<uint8_t>{0xAA, 0x55, 0x55, 0x55, 0x55}));
}

// Rows of a 16-row rectangle at y0 that hold an opaque mask pixel; the other
// rows hold only the adapter's FF byte.
struct TrimCase {
    const char* name;
    int y0;
    // These are rows of the screen, not counted from y0.
    std::vector<int> opaqueRows;
    // What Optimum must hold afterwards: optY is the first opaque row on the screen, optH the last
    // one counted from y0. The stored height is y0 + optH - optY + 1, so rows 24 to 31 of a
    // rectangle at 20 give 24 and 11, and 20 + 11 - 24 + 1 = 8 rows. When optH is 0, all 16 rows
    // are stored.
    uint16_t optY, optH;
    int y, h;  // the rectangle stored
};

TEST_F(Primitives, TrimmingFollowsTheTablePerAdapter) {
    const TrimCase cases[] = {
        {"rows 0-3 and 12-15 empty", 20, {24, 25, 31}, 24, 11, 24, 8},
        {"only the first row", 20, {20}, 20, 0, 20, 16},
        {"only one row below the first", 20, {25}, 25, 5, 25, 1},
        {"no row", 20, {}, 0, 0, 20, 16},
        {"from screen row 0", 0, {0, 5}, 0, 5, 0, 6},
    };
    for (char fmt : {'C', 'E', 'V'}) {
        for (const TrimCase& k : cases) {
            SCOPED_TRACE(std::string(1, fmt) + ": " + k.name);
            Screen(fmt);
            Pattern(px, fmt == 'V' ? 256 : 16);
            // The colour that fills a whole mask byte with FF: four pixels of 3 on CGA, plane 0
            // set for eight pixels on EGA, 255 on VGA.
            uint8_t empty = fmt == 'C' ? 3 : fmt == 'E' ? 1 : 255;
            Fill(mpx, 0, 0, W, H, empty);
            // Column 17 lies inside the rectangle, which spans columns 16 to 31. A single opaque
            // pixel is enough to keep its row.
            for (int r : k.opaqueRows) mpx[size_t(r) * W + 17] = 0;
            Build();
            databuffer.assign(size_t(bufmax), UNTOUCHED);
            // Values that no case expects, so the case with no opaque row shows that 0 and 0 are
            // really written.
            Optimum = OptStruct{99, 99};
            int ppb = PixelsPerByte(fmt);
            // The 1 before the type turns trimming on; the other masked grabs here pass 0.
            DoMGrab(16, int16_t(k.y0), 16, 16, 0, 1, SPRITETYPE);
            EXPECT_EQ(Optimum.y, k.optY);
            EXPECT_EQ(Optimum.height, k.optH);
            auto want = Masked(16 / ppb, k.y, 16 / ppb, k.h);
            EXPECT_EQ(Buffer(0, want.size()), want);
            EXPECT_EQ(databuffer[want.size()], UNTOUCHED);
        }
    }
}

TEST_F(Primitives, VgaTrimmingComparesRawMaskBytesWithFF) {
    // Colour 7 is transparent in the mask block, yet such rows are not trimmed.
    Screen('V');
    Pattern(px, 256);
    Fill(mpx, 0, 20, 16, 16, 0);
    // Rows 20 to 23 and 32 to 35 get colour 7 around the opaque middle. They count as kept rows,
    // so the last one, 35, gives a height of 35 - 20 = 15 and all 16 rows are stored.
    Fill(mpx, 0, 20, 16, 4, 7);
    Fill(mpx, 0, 32, 16, 4, 7);
    Build();
    VGAMgrab(0, 20, 16, 16, 0, 1, SPRITETYPE);
    EXPECT_EQ(Optimum.y, 20);
    EXPECT_EQ(Optimum.height, 15);
    auto want = Masked(0, 20, 16, 16);
    EXPECT_EQ(Buffer(0, want.size()), want);
    EXPECT_EQ(databuffer[0], 0xFF);
}

// With bit on, a fully opaque 16 or 32 tile is stored without its mask, in the unmasked layout,
// and marked in the bit array of its size. Tiles of 8 do so only when cmpt8 is on too. Sprites and
// pictures keep their masks and mark no array.
TEST_F(Primitives, BitDropsTheMaskOfOpaqueTilesWithABitArray) {
    struct Case {
        grabtype t;
        int16_t withT8;
        bool dropped;
        std::vector<uint8_t>* array;
    };
    const Case cases[] = {
        {TILE16MTYPE, 0, true, &T16bit}, {ALT16MTYPE, 0, true, &T16bit}, {TILE32MTYPE, 0, true, &T32bit},
        {ALT32MTYPE, 0, true, &T32bit},  {TILE8MTYPE, 0, false, nullptr}, {ALT8MTYPE, 1, true, &T8bit},
        {TILE8MTYPE, 1, true, &T8bit},   {SPRITETYPE, 1, false, nullptr}, {PICMTYPE, 1, false, nullptr},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(std::string(typelist[k.t]) + (k.withT8 ? " -T8" : ""));
        Screen('E');
        Pattern(px, 16);
        Build();  // mask all colour 0: no transparent pixel
        bit = 1;
        cmpt8 = k.withT8;
        type = PICTYPE;  // the section's type does not decide, the item's does
        T8bit.assign(600, 0);
        T16bit.assign(600, 0);
        T32bit.assign(600, 0);
        // All three counters hold the same number, so a mark put into the wrong array shows up in
        // the byte checked below.
        T8whichbit = T16whichbit = T32whichbit = 11;
        databuffer.assign(size_t(bufmax), UNTOUCHED);
        DoMGrab(16, 16, 16, 16, 0, 0, k.t);
        // This is 1 even for the kinds that keep their mask: it tells that the item is opaque, not
        // that the mask was dropped.
        EXPECT_EQ(setbit, 1);
        auto want = k.dropped ? Unmasked(2, 16, 2, 16) : Masked(2, 16, 2, 16);
        EXPECT_EQ(Buffer(0, want.size()), want);
        for (auto* a : {&T8bit, &T16bit, &T32bit})
            EXPECT_EQ((*a)[1], a == k.array ? 0x10 : 0x00);  // bit 11: byte 1, mask 0x10
        EXPECT_EQ(T16whichbit, 11);  // the tile grabber counts, not the primitive
    }
}

TEST_F(Primitives, BitKeepsTheMaskOfATileWithATransparentPixel) {
    Screen('V');
    Pattern(px, 256);
    // Pixel (30, 20) lies inside the tile at (16, 16), and one transparent pixel is enough to keep
    // the whole mask.
    mpx[size_t(20) * W + 30] = 9;
    Build();
    bit = 1;
    T16bit.assign(600, 0);
    VGAMgrab(16, 16, 16, 16, 0, 0, TILE16MTYPE);
    EXPECT_EQ(setbit, 0);
    EXPECT_EQ(T16bit[0], 0);
    auto want = Masked(16, 16, 16, 16);
    EXPECT_EQ(Buffer(0, want.size()), want);
}

// Five items of 64 columns fill the 320 of a row, so the fifth moves the position to column 0,
// down by the tallest height of that row, 30, and sets that height back to 0. The sixth is then
// drawn at (0, 30), and its 12 rows become the new tallest.
TEST_F(Primitives, VgaStackingFillsARowThenStartsBelowTheTallest) {
    Screen('V');
    struct Step {
        int16_t h;
        uint16_t x, y, maxh;  // stacking position after the item
        int drawnX, drawnY;
    };
    const Step steps[] = {{10, 64, 0, 10, 0, 0},   {30, 128, 0, 30, 64, 0}, {20, 192, 0, 30, 128, 0},
                          {5, 256, 0, 30, 192, 0}, {8, 0, 30, 0, 256, 0},   {12, 64, 30, 12, 0, 30}};
    int i = 1;
    for (const Step& s : steps) {
        SCOPED_TRACE(i);
        // The whole buffer holds the number of the step, so a display pixel tells which item drew
        // it last.
        std::fill(databuffer.begin(), databuffer.end(), uint8_t(i));
        DoVGAblit(0, 0, 64, s.h);
        EXPECT_EQ(globalx, s.x);
        EXPECT_EQ(globaly, s.y);
        EXPECT_EQ(globalmaxh, s.maxh);
        EXPECT_EQ(VgaDisplay(s.drawnX, s.drawnY), i);
        EXPECT_EQ(VgaDisplay(s.drawnX + 63, s.drawnY + s.h - 1), i);
        i++;
    }
}

TEST_F(Primitives, BlitAtTheLastColumnDrawsOneColumnAndSkipsTheRest) {
    struct Case {
        char fmt;
        int16_t lastcol;
    };
    for (const Case& k : {Case{'C', 79}, Case{'E', 39}, Case{'V', 319}}) {
        SCOPED_TRACE(std::string(1, k.fmt));
        Screen(k.fmt);
        // Each plane block 4 wide and 3 high; byte = plane*16 + row*4 + col + 1.
        for (int p = 0; p < 4; p++)
            for (int j = 0; j < 12; j++) databuffer[size_t(p * 12 + j)] = uint8_t(p * 16 + j + 1);
        globalx = uint16_t(k.lastcol);
        DoBlit(0, 0, int16_t(4 * PixelsPerByte(k.fmt)), 3);
        for (int r = 0; r < 3; r++) {
            // Row r must start at byte r * 4 of the block. If the three columns that are cut off
            // were not skipped in the data as well, row 1 would show 2 instead of 5.
            uint8_t want = uint8_t(r * 4 + 1);
            if (k.fmt == 'C') {
                EXPECT_EQ(CgaDisplay(k.lastcol, r), want);
                // One column past the right edge is the address of column 0 in the next row, where
                // a blit without clipping would show up.
                EXPECT_EQ(CgaDisplay(0, r + 1), 0);
            } else if (k.fmt == 'E') {
                for (int p = 0; p < 4; p++) EXPECT_EQ(EgaDisplay(p, k.lastcol, r), want + p * 16);
                EXPECT_EQ(EgaDisplay(0, 0, r + 1), 0);
            } else {
                EXPECT_EQ(VgaDisplay(k.lastcol, r), want);
                EXPECT_EQ(VgaDisplay(0, r + 1), 0);
            }
        }
    }
}

// Ten of the twenty rows fit below row 190. On EGA the ten cut rows must be skipped in the data
// before the next plane, or plane 1 would start at byte 10 instead of 20.
TEST_F(Primitives, BlitAtRow190ShowsTenRowsAndSkipsTheCutRowsOfEachPlane) {
    for (char fmt : {'C', 'E', 'V'}) {
        SCOPED_TRACE(std::string(1, fmt));
        Screen(fmt);
        // 1 byte column wide, 20 rows: byte = plane*20 + row + 1.
        for (int p = 0; p < 4; p++)
            for (int r = 0; r < 20; r++) databuffer[size_t(p * 20 + r)] = uint8_t(p * 20 + r + 1);
        globaly = 190;
        DoBlit(0, 0, int16_t(PixelsPerByte(fmt)), 20);
        for (int r = 0; r < 10; r++) {
            if (fmt == 'C') {
                EXPECT_EQ(CgaDisplay(0, 190 + r), r + 1);
            } else if (fmt == 'V') {
                EXPECT_EQ(VgaDisplay(0, 190 + r), r + 1);
            } else {
                for (int p = 0; p < 4; p++) EXPECT_EQ(EgaDisplay(p, 0, 190 + r), p * 20 + r + 1);
            }
        }
        // Nothing wrapped round to the top.
        EXPECT_EQ(fmt == 'C' ? CgaDisplay(0, 0) : fmt == 'E' ? EgaDisplay(1, 0, 0) : VgaDisplay(0, 0), 0);
    }
}

// The old position is dropped whole: the item goes to (0, 0), the next column is its own width of
// 2, and the tallest height becomes its 16 instead of the 30 left from before.
TEST_F(Primitives, AnItemBelowRow199RestartsAtTheTopLeftCorner) {
    for (char fmt : {'C', 'E', 'V'}) {
        SCOPED_TRACE(std::string(1, fmt));
        Screen(fmt);
        std::fill(databuffer.begin(), databuffer.end(), 0x5A);
        int16_t w = int16_t(2 * PixelsPerByte(fmt));
        globalx = 6;
        globaly = 200;
        globalmaxh = 30;
        DoBlit(0, 0, w, 16);
        EXPECT_EQ(globalx, 2);
        EXPECT_EQ(globaly, 0);
        EXPECT_EQ(globalmaxh, 16);
        uint8_t atCorner = fmt == 'C' ? CgaDisplay(0, 0) : fmt == 'E' ? EgaDisplay(3, 1, 15) : VgaDisplay(1, 15);
        EXPECT_EQ(atCorner, 0x5A);
    }
}

TEST_F(Primitives, AnItemRightOfTheLastColumnAlsoRestarts) {
    Screen('C');
    databuffer[0] = 0x77;
    // CGAblit takes byte columns, of which 79 is the last. Column 80 sends the item to the corner,
    // so row 50 is given up along with the column.
    CGAblit(80, 50, 1, 1, databuffer.data());
    EXPECT_EQ(CgaDisplay(0, 0), 0x77);
    EXPECT_EQ(CgaDisplay(0, 50), 0);
}

TEST_F(Primitives, NothingIsDrawnWhileTheDisplayIsOffOrSkipped) {
    for (char fmt : {'C', 'E', 'V'}) {
        for (int which = 0; which < 3; which++) {
            SCOPED_TRACE(std::string(1, fmt) + " case " + std::to_string(which));
            Screen(fmt);
            Pattern(px, 4);
            Fill(mpx, 0, 0, 8, 8, 0);
            Build();
            noshow = which == 0;
            SkipToStart = which == 1;
            // With nostacking on, a blit that ran would set the position to its own (0, 0). The 4
            // and 9 checked at the end therefore show that the switch stops it before it touches
            // the position.
            nostacking = which == 2 ? 0 : 1;
            globalx = 4;
            globaly = 9;
            // A count of changes to the display also reveals a write that happens to leave the
            // same picture.
            uint32_t before = pc::displayChanges;
            databuffer.assign(size_t(bufmax), UNTOUCHED);
            DoGrab(0, 0, 16, 16, 0);
            auto want = Unmasked(0, 0, 16 / PixelsPerByte(fmt), 16);
            EXPECT_EQ(Buffer(0, want.size()), want);  // grabs work as usual
            if (which == 2) {
                // Only a negative position: the blit draws nothing, the stacking still moves.
                CGAblit(-1, 0, 1, 1, databuffer.data());
                EGAblit(0, -1, 1, 1, databuffer.data());
                VGAblit(-5, -5, 1, 1, databuffer.data());
                EXPECT_EQ(pc::displayChanges, before);
                continue;
            }
            DoBlit(0, 0, 16, 16);
            DoMBlit(0, 0, 16, 16, 2, 2);
            EXPECT_EQ(pc::displayChanges, before);
            EXPECT_EQ(globalx, 4);
            EXPECT_EQ(globaly, 9);
        }
    }
    noshow = SkipToStart = nostacking = 0;
}

TEST_F(Primitives, NoStackingDrawsItemsWhereTheyLie) {
    Screen('V');
    nostacking = 1;
    databuffer[0] = 0x42;
    DoVGAblit(100, 50, 1, 1);
    EXPECT_EQ(VgaDisplay(100, 50), 0x42);
    EXPECT_EQ(globalx, 100);
    EXPECT_EQ(globaly, 50);
    // The masked form drops its bands.
    std::fill(databuffer.begin(), databuffer.begin() + 2, 0);
    pc::FillA000(0, 0x11, 64000);
    // The item is opaque with colour 0, since both its mask and its data byte are 0. It lands at
    // row 20 itself, not three rows lower, and rows 17 and 21, where bands would lie, keep the
    // background.
    DoVGAMblit(10, 20, 1, 1, 3, 3);
    EXPECT_EQ(VgaDisplay(10, 20), 0);
    EXPECT_EQ(VgaDisplay(10, 21), 0x11);
    EXPECT_EQ(VgaDisplay(10, 17), 0x11);
}

TEST_F(Primitives, TrimmedRowsAreMarkedWithBands) {
    // A 3-column item of 4 rows with 2 rows trimmed above and 3 below, stacked at (10, 5).
    struct Case {
        char fmt;
        uint8_t background;
    };
    for (const Case& k : {Case{'C', 0xAA}, Case{'E', 0}, Case{'V', 0x11}}) {
        SCOPED_TRACE(std::string(1, k.fmt));
        Screen(k.fmt);
        if (k.fmt == 'E') {
            ScreenColor = 6;
            // Sequencer register 2 is the map mask; 6 opens planes 1 and 2, so filling with FF
            // paints the background in colour 6.
            pc::OutSequencer(2, 6);
            pc::FillA000(0, 0xFF, 8000);
        } else if (k.fmt == 'C') {
            pc::FillB800(0, k.background, 16384);
        } else {
            pc::FillA000(0, k.background, 64000);
        }
        // Fully opaque item (mask 0) of data 0x0F.
        int planes = Planes(k.fmt);
        // The mask block is 3 columns * 4 rows = 12 bytes, and the data follows it, with 12 bytes
        // for each plane.
        std::fill(databuffer.begin(), databuffer.begin() + 12, 0);
        std::fill(databuffer.begin() + 12, databuffer.begin() + 12 + 12 * planes, 0x0F);
        globalx = 10;
        globaly = 5;
        DoMBlit(0, 0, int16_t(3 * PixelsPerByte(k.fmt)), 4, 2, 3);
        EXPECT_EQ(globalx, 13);
        EXPECT_EQ(globalmaxh, 4);  // bands do not count
        for (int y = 4; y <= 15; y++) {
            // The upper band starts at the stacking row and pushes the item down: band at 5 and 6,
            // item at 7 to 10, lower band at 11 to 13. The loops go beyond these on each side to
            // catch drawing outside them.
            bool band = (y >= 5 && y <= 6) || (y >= 11 && y <= 13);
            bool item = y >= 7 && y <= 10;
            for (int x = 9; x <= 13; x++) {
                bool inside = x >= 10 && x <= 12;
                SCOPED_TRACE("x=" + std::to_string(x) + " y=" + std::to_string(y));
                if (k.fmt == 'C') {
                    EXPECT_EQ(CgaDisplay(x, y), inside && band ? 0x55 : inside && item ? 0x0F : 0xAA);
                } else if (k.fmt == 'V') {
                    EXPECT_EQ(VgaDisplay(x, y), inside && band ? 0x44 : inside && item ? 0x0F : 0x11);
                } else {
                    for (int p = 0; p < 4; p++) {
                        // Band colour 6 XOR 15 = 9: planes 0 and 3.
                        uint8_t want = inside && band ? ((9 >> p) & 1 ? 0xFF : 0)
                                       : inside && item ? 0x0F
                                                        : ((6 >> p) & 1 ? 0xFF : 0);
                        EXPECT_EQ(EgaDisplay(p, x, y), want) << "plane " << p;
                    }
                }
            }
        }
    }
}

TEST_F(Primitives, BandsOutsideTheDisplayAreNotDrawn) {
    Screen('V');
    pc::FillA000(0, 0x11, 64000);
    // A transparent item 4 wide and 1 high: mask FF, data 0.
    std::fill(databuffer.begin(), databuffer.begin() + 4, 0xFF);
    std::fill(databuffer.begin() + 4, databuffer.begin() + 8, 0);
    globalx = 318;
    globaly = 196;
    // The lower band would cover rows 197 to 201 and columns 318 to 321, of which only rows up to
    // 199 and columns up to 319 exist.
    DoVGAMblit(0, 0, 4, 1, 0, 5);  // the band below runs off the bottom and the right
    for (int y = 197; y <= 199; y++) {
        EXPECT_EQ(VgaDisplay(318, y), 0x44);
        EXPECT_EQ(VgaDisplay(319, y), 0x44);
    }
    EXPECT_EQ(VgaDisplay(318, 196), 0x11);
    EXPECT_EQ(VgaDisplay(0, 198), 0x11);  // column 320 of row 197 is not drawn
    EXPECT_EQ(VgaDisplay(0, 0), 0x11);
    // A negative count draws no band.
    globalx = 10;
    globaly = 50;
    // The item is transparent, so a band is the only thing that could change column 10.
    DoVGAMblit(0, 0, 4, 1, -3, 0);
    for (int y = 44; y <= 52; y++) EXPECT_EQ(VgaDisplay(10, y), 0x11) << y;
}

TEST_F(Primitives, EgaMaskedBlitCombinesEachPlaneWithTheMask) {
    Screen('E');
    // Background colour 5 (planes 0 and 2).
    pc::OutSequencer(2, 5);
    pc::FillA000(0, 0xFF, 8000);
    // Mask F0: left four pixels transparent; data colour 10 in the right four.
    const uint8_t item[5] = {0xF0, 0x00, 0x0F, 0x00, 0x0F};
    std::copy(item, item + 5, databuffer.begin());
    DoEGAMblit(0, 0, 1, 1, 0, 0);
    // A plane keeps the background where the mask is set and takes the data elsewhere. Planes 0
    // and 2 go from FF to F0, and planes 1 and 3 from 00 to 0F, which gives colour 5 on the left
    // and colour 10 on the right.
    EXPECT_EQ(EgaDisplay(0, 0, 0), 0xF0);
    EXPECT_EQ(EgaDisplay(1, 0, 0), 0x0F);
    EXPECT_EQ(EgaDisplay(2, 0, 0), 0xF0);
    EXPECT_EQ(EgaDisplay(3, 0, 0), 0x0F);
    // The registers stay as the last plane left them.
    EXPECT_EQ(pc::gcMode, 0);
    // Plane 3 is drawn last, so the read map holds 3 and the map mask its bit, 8.
    EXPECT_EQ(pc::gcReadMap, 3);
    EXPECT_EQ(pc::seqMapMask, 8);
    auto rgb = pc::DisplayToRGB();
    EXPECT_EQ(rgb[0], pc::egaPalette[5]);
    EXPECT_EQ(rgb[7], pc::egaPalette[10]);
}

TEST_F(Primitives, MaskScreenOfAnotherSizeIsNeverReadOutside) {
    // CurrentLBM describes the mask screen, loaded last.
    Screen('V');
    Fill(px, 0, 0, W, H, 6);
    Build();
    // Mask half the height: rows from 100 on lie outside it and read as transparent.
    H = 100;
    maskscreen = Convert(mpx);
    CurrentLBM.height = 100;
    H = 200;
    // Rows 96 to 103 straddle the end of the mask. The first four have mask 0 and keep colour 6;
    // the other four read as transparent, so their data is cleared.
    VGAMgrab(0, 96, 1, 8, 0, 0, PICMTYPE);
    for (int r = 0; r < 8; r++) {
        EXPECT_EQ(databuffer[size_t(r)], r < 4 ? 0x00 : 0xFF) << r;
        EXPECT_EQ(databuffer[size_t(8 + r)], r < 4 ? 6 : 0) << r;
    }
    Screen('E');
    Pattern(px, 16);
    Build();
    // Mask twice the height: the planes of the smaller screen end early; what
    // lies past its end reads as 0.
    H = 400;
    mpx.assign(size_t(W) * H, 0);
    maskscreen = Convert(mpx);
    // The start of a plane is worked out from this height: 40 bytes * 400 rows puts plane 1 at
    // 16000 and plane 2 at 32000, while the planes of the real screen are 8000 bytes each and end
    // at 32000.
    CurrentLBM.height = 400;
    H = 200;
    databuffer.assign(size_t(bufmax), UNTOUCHED);
    EGAMgrab(0, 10, 1, 1, 0, 0, PICMTYPE);
    // plane 1 at 16000 is plane 2 of the 200-row screen; planes 2 and 3 lie beyond it.
    EXPECT_EQ(databuffer[0], 0);
    EXPECT_EQ(databuffer[1], lbmscreen[size_t(10 * 40)]);
    EXPECT_EQ(databuffer[2], lbmscreen[size_t(16000 + 10 * 40)]);
    EXPECT_EQ(databuffer[3], 0);
    EXPECT_EQ(databuffer[4], 0);
}

TEST_F(Primitives, RectanglesOutsideTheScreenReadAsColourZero) {
    Screen('V');
    Fill(px, 0, 0, W, H, 9);
    Build();
    // Pixels 318 and 319 of the last row are bytes 63998 and 63999, the only two of the rectangle
    // that the screen holds.
    VGAgrab(318, 199, 4, 2, 0);
    EXPECT_EQ(Buffer(0, 8), (std::vector<uint8_t>{9, 9, 0, 0, 0, 0, 0, 0}));  // past byte 63999
    VGAgrab(-2, 0, 2, 1, 0);
    EXPECT_EQ(Buffer(0, 2), (std::vector<uint8_t>{0, 0}));
}

TEST_F(Primitives, AnItemPastTheEndOfTheBufferIsNotWrittenBeyondIt) {
    Screen('V');
    Fill(px, 0, 0, W, H, 3);
    Build();
    databuffer.assign(100, UNTOUCHED);
    // The item needs 512 bytes, but only 10 are left from offset 90. The write stops at the end
    // and the buffer does not grow.
    VGAMgrab(0, 0, 16, 16, 90, 0, PICMTYPE);
    ASSERT_EQ(databuffer.size(), 100u);
    EXPECT_EQ(Buffer(90, 10), std::vector<uint8_t>(10, 0));  // the start of its mask block
    // The blit takes its item from the buffer at offset, so this points it at the item just cut
    // short.
    offset = 90;
    DoVGAMblit(0, 0, 16, 16, 0, 0);  // reads the missing part as zeros
    EXPECT_EQ(VgaDisplay(9, 0), 0);
    offset = 0;
}

TEST_F(Primitives, ResetGrabRestoresTheStartState) {
    globalx = 3, globaly = 4, globalmaxh = 5;
    Optimum = OptStruct{1, 2};
    setbit = 1;
    ScreenColor = 7;
    T8whichbit = T16whichbit = T32whichbit = 9;
    ResetGrab();
    // Each of these was set above 0, so one that was not reset would keep the sum from being 0.
    EXPECT_EQ(globalx + globaly + globalmaxh + Optimum.y + Optimum.height + setbit + ScreenColor, 0);
    EXPECT_EQ(T8whichbit + T16whichbit + T32whichbit, 0);
}

}  // namespace
}  // namespace tilmak::grabtest

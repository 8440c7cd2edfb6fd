// Tile pages: grids, sparse marks, counts, the Sparse table, -BIT and the
// stops that keep a grab inside its tables and its screen.
#include "grabfixture.h"
#include "grab/munge.h"

namespace tilmak::grabtest {
namespace {

// Geometry of one page layout, in pixels: hw is the tile's side, xadd and yadd place slot 0, xmult
// and ymult are the steps between slots. Numbering counts perRow slots to a row, but just the
// first realCols of them hold tiles. TILE8 numbers 36 per row and has tiles in 19, so slots 19 to
// 35 are sparse and slot 36 starts the next row.
struct Grid {
    int hw, xadd, yadd, xmult, ymult, perRow, realCols;
};

// The masked and unmasked kinds share one layout. ALT32TYPE and ALT32MTYPE come through the
// default branch, so a kind that is added without its own case would silently get their grid.
Grid GridOf(grabtype t) {
    switch (t) {
    case TILE8TYPE:
    case TILE8MTYPE: return {8, 16, 16, 16, 16, 36, 19};
    case ALT8TYPE:
    case ALT8MTYPE: return {8, 16, 16, 8, 8, 36, 36};
    case TILE16TYPE:
    case TILE16MTYPE: return {16, 16, 16, 24, 24, 18, 12};
    case ALT16TYPE:
    case ALT16MTYPE: return {16, 24, 0, 16, 16, 18, 18};
    case TILE32TYPE:
    case TILE32MTYPE: return {32, 16, 16, 40, 40, 9, 7};
    default: return {32, 24, 0, 32, 32, 9, 9};
    }
}

class Tiles : public GrabTest {
protected:
    // Slot 13 of a TILE32 page is column 13 % 9 = 4, so x = 4 x 40 + 16 = 176. Its row is 13 / 9 =
    // 1, so y = 1 x 40 + 16 = 56.
    int SlotX(const Grid& g, int k) { return (k % g.perRow) * g.xmult + g.xadd; }
    int SlotY(const Grid& g, int k) { return (k / g.perRow) * g.ymult + g.yadd; }

    // The records a page should give: every slot that is neither off the grid
    // nor marked, in slot order.
    std::vector<uint8_t> Expected(grabtype t, int n, const std::vector<int>& marked, bool masked) {
        Grid g = GridOf(t);
        // Masked and Unmasked are given x and width in bytes but y and height in pixel rows, so
        // only the horizontal values are divided.
        int ppb = PixelsPerByte(format);
        std::vector<uint8_t> all;
        for (int k = 0; k < n; k++) {
            if (k % g.perRow >= g.realCols) continue;
            if (std::find(marked.begin(), marked.end(), k) != marked.end()) continue;
            auto item = masked ? Masked(SlotX(g, k) / ppb, SlotY(g, k), g.hw / ppb, g.hw)
                               : Unmasked(SlotX(g, k) / ppb, SlotY(g, k), g.hw / ppb, g.hw);
            // This follows the global munge flag as it stands when Expected is called, not as it
            // stood during the grab. A test has to set or clear the flag with that in mind.
            if (munge) VL_MungePic(item.data(), uint16_t(g.hw), uint16_t(g.hw));
            all.insert(all.end(), item.begin(), item.end());
        }
        return all;
    }

    // Sparse is one flat array with a row of totalobjects bytes for each data index d, so tile n
    // of kind d is at d x totalobjects + n.
    std::vector<uint8_t> SparseRow(int d, int from, int n) {
        return std::vector<uint8_t>(Sparse.begin() + d * totalobjects + from,
                                    Sparse.begin() + d * totalobjects + from + n);
    }

    uint8_t MarkColour() const { return format == 'C' ? 3 : 15; }

    // Sets the section type and passes the same kind as the argument. A test that needs the two to
    // differ has to call GrabTile itself.
    void Grab(grabtype t, const char* line) {
        type = t;
        Line(line);
        GrabTile(t);
    }
};

TEST_F(Tiles, PagesPerAdapterWithSparseMarks) {
    struct Case {
        char fmt;
        grabtype t;
        int n;
        std::vector<int> marked;
    };
    // Several marks sit on edges: 18 is the last real column of a TILE8 row, 6 that of TILE32, and
    // the ALT16 and ALT8 pairs straddle the end of a row.
    const Case cases[] = {
        {'C', TILE16TYPE, 18, {1, 5}},      {'E', TILE16TYPE, 18, {1, 5}},  {'V', TILE16TYPE, 18, {1, 5}},
        {'C', TILE8TYPE, 36, {0, 18}},      {'E', TILE32TYPE, 9, {6}},      {'V', TILE32TYPE, 18, {0, 10}},
        {'C', ALT16TYPE, 36, {17, 18}},     {'E', ALT8TYPE, 72, {35, 36}},  {'V', ALT32TYPE, 18, {8}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(std::string(1, k.fmt) + " " + typelist[k.t]);
        Screen(k.fmt);
        Pattern(px, k.fmt == 'C' ? 4 : k.fmt == 'E' ? 16 : 256);
        Grid g = GridOf(k.t);
        // Marks go on after the pattern, which would otherwise paint over them, and before Build,
        // as with all drawing in these tests.
        for (int m : k.marked) Mark(SlotX(g, m), SlotY(g, m), MarkColour());
        Build(false);
        // Alternate layouts share the data index of the ordinary kind of the same size, so several
        // cases use the same Data entry and it needs a fresh start value each time.
        const int d = newtype[k.t];
        Data[d].num = 7;  // numbering runs on from earlier grabs
        std::memset(counts, 0, sizeof counts);
        Grab(k.t, ("GRAB " + std::to_string(k.n) + "\r\n").c_str());

        // For 18 TILE16 slots with marks on 1 and 5, twelve columns less two leave ten tiles, on
        // VGA 10 x 256 = 2560 bytes. The number still advances by 18.
        auto want = Expected(k.t, k.n, k.marked, false);
        EXPECT_EQ(Grabbed(d), want);
        EXPECT_EQ(Data[d].num, 7 + k.n);
        // The sum over counts has to equal the bytes stored, so sparse slots must add nothing to
        // it.
        uint64_t counted = 0;
        for (uint32_t c : counts) counted += c;
        EXPECT_EQ(counted, want.size());
        auto sparse = SparseRow(d, 7, k.n);
        for (int s = 0; s < k.n; s++) {
            bool isSparse = s % g.perRow >= g.realCols ||
                            std::find(k.marked.begin(), k.marked.end(), s) != k.marked.end();
            EXPECT_EQ(sparse[size_t(s)], isSparse ? 1 : 0) << "slot " << s;
        }
        // The entries just before and just after the grabbed range act as guards: a start or
        // length wrong by one would overwrite one of them.
        EXPECT_EQ(Sparse[size_t(d) * totalobjects + 6], UNTOUCHED);
        EXPECT_EQ(Sparse[size_t(d) * totalobjects + 7 + k.n], UNTOUCHED);
    }
}

TEST_F(Tiles, StoredTilesAreStackedOnTheDisplay) {
    Screen('V');
    Pattern(px, 256);
    Mark(40, 16, 15);  // slot 1
    Build(false);
    Grab(TILE16TYPE, "GRAB 18\r\n");
    // Slot 0 at the left edge, slot 2 right behind it, slot 10 (the tenth tile) at 9 x 16.
    for (int r = 0; r < 16; r++)
        for (int c = 0; c < 16; c++) {
            // Source x comes from the grid: slot 2 is at 2 x 24 + 16 = 64 and slot 10 at 10 x 24 +
            // 16 = 256. All three slots are in row 0, at y = 16.
            EXPECT_EQ(VgaDisplay(c, r), px[size_t(16 + r) * W + 16 + c]);
            EXPECT_EQ(VgaDisplay(16 + c, r), px[size_t(16 + r) * W + 64 + c]);
            EXPECT_EQ(VgaDisplay(144 + c, r), px[size_t(16 + r) * W + 256 + c]);
        }
    // Eleven tiles were stored, twelve columns less the marked one, so the next free place is 11 x
    // 16 = 176.
    EXPECT_EQ(globalx, 176);
    EXPECT_EQ(globaly, 0);
}

TEST_F(Tiles, MungedUnmaskedTilesAreStoredInPlaneOrder) {
    Screen('V');
    Pattern(px, 256);
    Build(false);
    // Stays set through the call to Expected below, so that the expected tiles are munged as well.
    munge = 1;
    Grab(TILE8TYPE, "GRAB 36\r\n");
    EXPECT_EQ(Grabbed(2), Expected(TILE8TYPE, 36, {}, false));
    // The display shows the linear form.
    EXPECT_EQ(VgaDisplay(1, 0), px[size_t(16) * W + 17]);
    // Masked tiles are never munged.
    Screen('V');
    Pattern(px, 256);
    Pattern(mpx, 2);
    Build();
    Grab(TILE8MTYPE, "GRAB 36\r\n");
    // Cleared before Expected is called, which would otherwise munge the masked tiles it builds.
    munge = 0;
    EXPECT_EQ(Grabbed(3), Expected(TILE8MTYPE, 36, {}, true));
}

TEST_F(Tiles, CountsAreRoundedToWholeRows) {
    struct Case {
        grabtype t;
        const char* line;
        int slots;
    };
    // A count is taken as slots and rounded up to whole rows: 40 becomes two rows of 36, or 72,
    // and 228 becomes seven rows, or 252. No count, or 0, means the full page, for TILE8 12 rows x
    // 36 = 432. The last case is 65608 - 65536 = 72.
    const Case cases[] = {
        {TILE8TYPE, "GRAB\r\n", 432},    {TILE8TYPE, "GRAB 0\r\n", 432}, {TILE8TYPE, "GRAB 40\r\n", 72},
        {TILE8TYPE, "GRAB 36\r\n", 36},  {TILE8TYPE, "GRAB   1,\r\n", 36}, {TILE8TYPE, "GRAB 228\r\n", 252},
        {ALT8TYPE, "GRAB\r\n", 756},     {TILE16TYPE, "GRAB\r\n", 144}, {ALT16TYPE, "GRAB\r\n", 216},
        {TILE32TYPE, "GRAB\r\n", 36},    {ALT32TYPE, "GRAB 10\r\n", 18},
        {TILE8TYPE, "GRAB 65608\r\n", 72},  // kept in 16 bits: 72
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.line);
        Screen('E');
        Build(false);
        const int d = newtype[k.t];
        Data[d].num = 0;
        // Cases share data indexes and numbering restarts at 0, so marks left by a longer grab
        // would spoil the check on the entry after the last slot.
        Sparse.assign(size_t(totalobjects) * 8, UNTOUCHED);
        Grid g = GridOf(k.t);
        Grab(k.t, k.line);
        EXPECT_EQ(Data[d].num, k.slots);
        // A blank page: every slot on the grid is a tile.
        EXPECT_EQ(Grabbed(d).size(), size_t(k.slots / g.perRow * g.realCols) * datakinds[d].graphlen[EGA]);
        for (int s = 0; s < k.slots; s++)
            ASSERT_EQ(Sparse[size_t(d) * totalobjects + s], s % g.perRow >= g.realCols ? 1 : 0) << s;
        EXPECT_EQ(Sparse[size_t(d) * totalobjects + k.slots], UNTOUCHED);
    }
}

TEST_F(Tiles, CountsAboveTheLimitOrBelowZeroStop) {
    struct Case {
        grabtype t;
        const char* line;
        const char* message;
    };
    // The limit counts real tiles, not slots: 12 rows x 19 = 228, 8 x 12 = 96 and 6 x 9 = 54. The
    // huge number saturates as a 32-bit long at 7FFFFFFFh, whose low 16 bits read as -1, hence the
    // message about negative counts.
    const Case cases[] = {
        {TILE8TYPE, "GRAB 229\r\n", "ERROR: You can't grab more than 228 TILE8s on a page!"},
        {TILE16TYPE, "GRAB 97\r\n", "ERROR: You can't grab more than 96 TILE8s on a page!"},
        {ALT32MTYPE, "GRAB 55\r\n", "ERROR: You can't grab more than 54 TILE8s on a page!"},
        {TILE16TYPE, "GRAB -18\r\n", "ERROR: You can't grab a negative number of tiles!"},
        {TILE16TYPE, "GRAB 99999999999\r\n", "ERROR: You can't grab a negative number of tiles!"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.line);
        Screen('E');
        Build();
        const int d = newtype[k.t];
        // A non-zero start shows that a refused grab leaves the numbering alone, rather than
        // resetting it.
        Data[d].num = 5;
        Stop s = Stopped([&] { Grab(k.t, k.line); });
        EXPECT_EQ(s.status, 1);
        EXPECT_NE(s.out.find(k.message), std::string::npos) << s.out;
        EXPECT_EQ(Data[d].num, 5);
        EXPECT_EQ(offset, 0);
        EXPECT_EQ(Sparse[size_t(d) * totalobjects + 5], UNTOUCHED);
    }
}

TEST_F(Tiles, CheckSparseLooksAtTheMarkAsEachAdapterDoes) {
    struct Case {
        char fmt;
        uint8_t colour;
        int strayX, strayY;  // a pixel of colour 1 inside the block, or -1
        int16_t sparse;
    };
    // On EGA one stray pixel undoes the mark, even in the last corner. On CGA a stray counts at x
    // = 2 but not at x = 5. On VGA the strays tried here change nothing, and 31 and 4Fh pass as
    // marks like 15, while 14 does not.
    const Case cases[] = {
        {'C', 3, -1, 0, 1}, {'C', 2, -1, 0, 0}, {'C', 3, 5, 3, 1},  // pixels 4..7 are not looked at
        {'C', 3, 2, 3, 0},  {'E', 15, -1, 0, 1}, {'E', 14, -1, 0, 0}, {'E', 15, 3, 4, 0},
        {'E', 15, 7, 7, 0}, {'V', 31, -1, 0, 1}, {'V', 14, -1, 0, 0}, {'V', 15, 3, 4, 1},
        {'V', 0x4F, 7, 7, 1},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(std::string(1, k.fmt) + " colour " + std::to_string(k.colour) + " stray " +
                     std::to_string(k.strayX));
        Screen(k.fmt);
        Mark(40, 64, k.colour);
        if (k.strayX >= 0) px[size_t(64 + k.strayY) * W + 40 + k.strayX] = 1;
        Build(false);
        EXPECT_EQ(CheckSparse(40, 64), k.sparse);
        EXPECT_EQ(CheckSparse(48, 64), 0);
    }
}

TEST_F(Tiles, AMarkedSlotTakesNoBytesButKeepsItsNumber) {
    Screen('E');
    Pattern(px, 16);
    Mark(16, 16, 15);
    Mark(40, 16, 15);
    Build(false);
    Grab(TILE16TYPE, "GRAB 18\r\n");
    Grab(TILE16TYPE, "GRAB 18\r\n");  // the second grab continues the numbering
    EXPECT_EQ(Data[4].num, 36);
    auto one = Expected(TILE16TYPE, 18, {0, 1}, false);
    // Twelve columns less two marks give ten tiles, each 16 x 16 pixels at 4 bits, or 128 bytes.
    EXPECT_EQ(one.size(), 10u * 128);
    auto both = one;
    both.insert(both.end(), one.begin(), one.end());
    EXPECT_EQ(Grabbed(4), both);
    // Entries 18 to 20 are slots 0 to 2 of the second grab, so the same two marks show up again.
    EXPECT_EQ(SparseRow(4, 18, 3), (std::vector<uint8_t>{1, 1, 0}));
}

TEST_F(Tiles, BitStoresOpaqueMaskedTilesWithoutTheirMask) {
    struct Case {
        grabtype t;
        int16_t withT8;
        bool hasArray;
    };
    // 8x8 masked tiles take part only when cmpt8 is set as well. Without it they keep their masks
    // and neither the T8 counter nor its array changes.
    for (const Case& k : {Case{TILE16MTYPE, 0, true}, Case{ALT32MTYPE, 0, true}, Case{TILE8MTYPE, 0, false},
                          Case{ALT8MTYPE, 1, true}}) {
        for (char fmt : {'C', 'E', 'V'}) {
            SCOPED_TRACE(std::string(1, fmt) + " " + typelist[k.t] + (k.withT8 ? " -T8" : ""));
            Screen(fmt);
            Pattern(px, fmt == 'C' ? 4 : 16);
            Grid g = GridOf(k.t);
            // Slot 1 has a transparent pixel, slot 2 is marked, the others are opaque.
            mpx[size_t(SlotY(g, 1) + 3) * W + SlotX(g, 1) + 2] = fmt == 'C' ? 3 : 1;
            Mark(SlotX(g, 2), SlotY(g, 2), MarkColour());
            Build();
            bit = 1;
            cmpt8 = k.withT8;
            T8bit.assign(600, 0);
            T16bit.assign(600, 0);
            T32bit.assign(600, 0);
            T8whichbit = T16whichbit = T32whichbit = 0;
            const int d = newtype[k.t];
            // The same kind is grabbed once per adapter, so the temporary file and the offset are
            // cleared to compare this grab's bytes alone.
            std::remove(datakinds[d].tmpname);
            offset = 0;
            uint16_t& counter = k.t == TILE16MTYPE ? T16whichbit : k.t == ALT32MTYPE ? T32whichbit : T8whichbit;
            std::vector<uint8_t>& bits = k.t == TILE16MTYPE ? T16bit : k.t == ALT32MTYPE ? T32bit : T8bit;
            counter = 3;  // bit numbers go on from earlier masked tiles
            Data[d].num = 3;
            Grab(k.t, ("GRAB " + std::to_string(g.perRow) + "\r\n").c_str());

            std::vector<uint8_t> want;
            int ppb = PixelsPerByte(fmt);
            for (int s = 0; s < g.perRow; s++) {
                if (s == 2 || s >= g.realCols) continue;
                // Slot 1 keeps its mask because of its one transparent pixel; the other stored
                // tiles lose theirs if the kind has a bit array.
                bool drop = k.hasArray && s != 1;
                auto item = drop ? Unmasked(SlotX(g, s) / ppb, SlotY(g, s), g.hw / ppb, g.hw)
                                 : Masked(SlotX(g, s) / ppb, SlotY(g, s), g.hw / ppb, g.hw);
                want.insert(want.end(), item.begin(), item.end());
            }
            EXPECT_EQ(Grabbed(d), want);
            // Every slot, sparse or not, takes a bit position.
            EXPECT_EQ(counter, k.hasArray ? 3 + g.perRow : 3);
            // Bits run from the high end of each byte: tile n is bit 7 - n % 8 of byte n / 8.
            // Tiles 3, 6 and 7 give 10h + 02h + 01h = 13h. Columns off the grid use up a position
            // but leave it 0.
            if (k.hasArray) {
                // Tiles 3 (slot 0) and 6 onwards on the grid are set; 4 and 5 are not.
                EXPECT_EQ(bits[0], 0x13);
                for (int s = 3; s < g.perRow; s++) {
                    int n = 3 + s;
                    bool set = s < g.realCols;
                    EXPECT_EQ((bits[size_t(n / 8)] >> (7 - n % 8)) & 1, set ? 1 : 0) << "tile " << n;
                }
            } else {
                EXPECT_EQ(bits[0], 0);
            }
        }
    }
}

TEST_F(Tiles, OpaqueTilesAreShownUnmaskedAndMaskedTilesThroughTheirMask) {
    Screen('V');
    Fill(px, 0, 0, W, H, 5);
    Fill(mpx, 40, 16, 16, 16, 1);  // slot 1 fully transparent
    Build();
    // A background colour that is in neither screen makes it visible whether slot 1 was drawn
    // through its mask or copied whole.
    pc::FillA000(0, 0x20, 64000);
    bit = 1;
    T16bit.assign(600, 0);
    Grab(TILE16MTYPE, "GRAB 18\r\n");
    EXPECT_EQ(VgaDisplay(0, 0), 5);
    EXPECT_EQ(VgaDisplay(16, 0), 0x20);  // the background shows through slot 1
    EXPECT_EQ(VgaDisplay(32, 0), 5);
    // BFh is 10111111 in binary: only tile 1, the transparent one, still has its mask.
    EXPECT_EQ(T16bit[0], 0xBF);
}

TEST_F(Tiles, AGrabThatWouldPassTheSparseTableStops) {
    Screen('E');
    // totalobjects is also the row length of Sparse, so the table has to be rebuilt to match: 8
    // rows of 20 are 160 bytes.
    totalobjects = 20;
    Sparse.assign(size_t(totalobjects) * 8, UNTOUCHED);
    Build(false);
    Grab(TILE16TYPE, "GRAB 18\r\n");
    Stop s = Stopped([&] { Grab(TILE16TYPE, "GRAB 18\r\n"); });
    EXPECT_EQ(s.status, 1);
    EXPECT_NE(s.out.find("ERROR: The SPARSE table has no room for 36 TILE16 tiles! Raise -NUM= above 20."),
              std::string::npos)
        << s.out;
    EXPECT_EQ(Data[4].num, 18);
    EXPECT_EQ(Sparse[size_t(4) * 20 + 18], UNTOUCHED);
    // Tiles 20 to 35 of kind 4 would land in the row of kind 5, so its first entry is checked too.
    EXPECT_EQ(Sparse[size_t(5) * 20], UNTOUCHED);
    EXPECT_EQ(Sparse.size(), 160u);
}

TEST_F(Tiles, AGrabThatWouldPassABitArrayStops) {
    Screen('E');
    Build();
    bit = 1;
    T32bit.assign(2, 0);  // room for 16 tiles
    Grab(TILE32MTYPE, "GRAB 9\r\n");
    // The first grab took 9 positions, and 9 more make 18, above the 16 that two bytes hold.
    Stop s = Stopped([&] { Grab(TILE32MTYPE, "GRAB 9\r\n"); });
    EXPECT_EQ(s.status, 1);
    EXPECT_NE(s.out.find("ERROR: The T32 bit array can't hold more than 16 masked tiles!"),
              std::string::npos)
        << s.out;
    EXPECT_EQ(T32whichbit, 9);
    EXPECT_EQ(Data[7].num, 9);
    EXPECT_EQ(T32bit.size(), 2u);
}

TEST_F(Tiles, SlotsOutsideASmallScreenStopBeforeAnythingIsRead) {
    for (char fmt : {'C', 'E', 'V'}) {
        SCOPED_TRACE(std::string(1, fmt));
        Screen(fmt, 320, 100);
        Build(false);
        // Each pass ends with 54 tiles grabbed, so the number is put back for the next adapter.
        Data[4].num = 0;
        // Row 3 of the 16x16 grid lies at y = 88 to 103.
        Stop s = Stopped([&] { Grab(TILE16TYPE, "GRAB\r\n"); });
        EXPECT_EQ(s.status, 1);
        EXPECT_NE(s.out.find("ERROR: Slot 54 of this TILE16 grab lies outside the screen!"), std::string::npos)
            << s.out;
        EXPECT_EQ(Data[4].num, 0);
        EXPECT_EQ(offset, 0);
        // Three rows fit.
        Grab(TILE16TYPE, "GRAB 54\r\n");
        EXPECT_EQ(Data[4].num, 54);
    }
}

TEST_F(Tiles, ANarrowScreenStopsAtTheFirstColumnOffIt) {
    Screen('V', 200, 200);
    Build(false);
    // Column 10 covers x = 10 x 16 + 24 = 184 to 199 and still fits in 200 pixels.
    Stop s = Stopped([&] { Grab(ALT16TYPE, "GRAB 18\r\n"); });
    // Column 11 lies at x = 200 to 215.
    EXPECT_NE(s.out.find("ERROR: Slot 11 of this TILE16 grab lies outside the screen!"), std::string::npos)
        << s.out;
}

TEST_F(Tiles, AMaskScreenUnlikeItsScreenStopsBeforeAnythingIsRead) {
    // The mask was loaded last, so CurrentLBM is its size.
    struct Case {
        char fmt;
        grabtype t;
        LBMtype mask;
        const char* message;
    };
    const Case cases[] = {
        {'E', TILE16MTYPE, {640, 200, 4},
         "ERROR: The mask screen 'SCREENM.LBM' is 640x200 with 4 planes, but its screen 'SCREEN.LBM' is 320x200 "
         "with 4 planes!"},
        {'C', ALT8MTYPE, {320, 100, 2},
         "ERROR: The mask screen 'SCREENM.LBM' is 320x100 with 2 planes, but its screen 'SCREEN.LBM' is 320x200 "
         "with 2 planes!"},
        {'V', TILE32MTYPE, {320, 200, 4},
         "ERROR: The mask screen 'SCREENM.LBM' is 320x200 with 4 planes, but its screen 'SCREEN.LBM' is 320x200 "
         "with 8 planes!"},
        // An unmasked page reads the screen with the mask's size too.
        {'E', TILE8TYPE, {328, 200, 4},
         "ERROR: The mask screen 'SCREENM.LBM' is 328x200 with 4 planes, but its screen 'SCREEN.LBM' is 320x200 "
         "with 4 planes!"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(std::string(1, k.fmt) + " " + typelist[k.t]);
        Screen(k.fmt);
        // Stands for loading a mask of another size after the screen: both the mask's own record
        // and CurrentLBM take the odd size.
        maskfile.lbm = CurrentLBM = k.mask;
        Stop s = Stopped([&] { Grab(k.t, "GRAB 18\r\n"); });
        EXPECT_EQ(s.status, 1);
        EXPECT_NE(s.out.find(k.message), std::string::npos) << s.out;
        const int d = newtype[k.t];
        EXPECT_EQ(Data[d].num, 0);
        EXPECT_EQ(offset, 0);
        EXPECT_EQ(databuffer[0], UNTOUCHED);
        EXPECT_EQ(Sparse[size_t(d) * totalobjects], UNTOUCHED);
    }
}

TEST_F(Tiles, BitFollowsTheGrabbedKindNotTheSectionType) {
    Screen('E');
    Pattern(px, 16);
    Build();  // mask colour 0: every tile opaque
    bit = 1;
    T16bit.assign(600, 0);
    // GrabTile is called directly so that type and the argument differ. If the bit handling went
    // by type, these tiles would not be recognised as TILE16M.
    type = PICMTYPE;
    Line("GRAB 18\r\n");
    GrabTile(TILE16MTYPE);
    EXPECT_EQ(Grabbed(5), Expected(TILE16MTYPE, 18, {}, false));
    EXPECT_EQ(T16bit[0], 0xFF);  // the twelve grid columns of the page
    // Tiles 8 to 11 are the last four real columns. Slots 12 to 17 are off the grid, so their bits
    // stay 0 although the counter goes on to 18.
    EXPECT_EQ(T16bit[1], 0xF0);
    EXPECT_EQ(T16whichbit, 18);
}

TEST_F(Tiles, AFullPagePastTheFlushLevelReachesItsFileWhole) {
    // 54 masked 32x32 VGA tiles are 110592 bytes: the buffer is flushed on the way.
    Screen('V');
    Pattern(px, 256);
    Pattern(mpx, 2);
    Build();
    Grab(ALT32MTYPE, "GRAB\r\n");
    EXPECT_EQ(Data[7].num, 54);
    // Each tile is 32 x 32 bytes of data and as many of mask, 2048 in all. The comparison covers
    // all 54, so bytes lost or repeated around a flush would show.
    EXPECT_EQ(Grabbed(7), Expected(ALT32MTYPE, 54, {}, true));
    EXPECT_LE(offset, bufmax / 5 * 4);
}

TEST_F(Tiles, NothingIsShownWithTheDisplayOffButTheTilesAreStored) {
    Screen('E');
    Pattern(px, 16);
    Build(false);
    noshow = 1;
    uint32_t before = pc::displayChanges;
    Grab(TILE16TYPE, "GRAB 18\r\n");
    noshow = 0;
    EXPECT_EQ(pc::displayChanges, before);
    // The place for the next tile on the display does not advance either when nothing is drawn.
    EXPECT_EQ(globalx, 0);
    EXPECT_EQ(Grabbed(4), Expected(TILE16TYPE, 18, {}, false));
}

}  // namespace
}  // namespace tilmak::grabtest

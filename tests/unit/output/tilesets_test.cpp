// Tile sections: per-tile chunks, sparse entries, bit mode, whole 8x8 sets.
#include "output_fixture.h"

namespace tilmak::outtest {
namespace {

using TileSets = OutputTest;

std::vector<uint8_t> Join(const std::vector<std::vector<uint8_t>>& parts) {
    std::vector<uint8_t> all;
    for (const auto& p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
}

// -T8: a chunk per 8x8 tile, FF FF FF (FF with -4) for a sparse one.
TEST_F(TileSets, PerTile8WithSparseEntries) {
    for (int four = 0; four < 2; four++) {
        Fresh();
        cmpt8 = 1;
        Do4offs = int16_t(four);
        // AddTiles returns only the stored tiles, so tile 2 of this kind is plain[1].
        auto plain = AddTiles(2, {0, 1, 0}, 3);
        auto masked = AddTiles(3, {1, 0}, 9);
        ASSERT_EQ(Finish().status, 0);
        Package p(four ? 4 : 3);
        // Three plain and two masked tiles, plus a closing entry that holds the length of the
        // graphics file.
        ASSERT_EQ(p.offs.size(), 6u);
        std::vector<uint8_t> head = ReadAll("EGAHEAD.ABC");
        EXPECT_EQ(std::vector<uint8_t>(head.begin() + (four ? 4 : 3), head.begin() + (four ? 8 : 6)),
                  std::vector<uint8_t>(four ? 4 : 3, 0xFF));
        EXPECT_EQ(p.offs[0], 4);
        EXPECT_EQ(p.offs[1], -1);
        EXPECT_EQ(p.offs[3], -1);
        EXPECT_EQ(p.Tile(0, 32), plain[0]);
        EXPECT_EQ(p.Tile(2, 32), plain[1]);
        // The masked section opens with a marker of its own. Sparse tile 3 writes nothing, so the
        // marker sits directly before chunk 4.
        EXPECT_TRUE(p.MarkerAt(size_t(p.offs[4] - 4)));
        EXPECT_EQ(p.Tile(4, 40), masked[0]);
        EXPECT_EQ(p.offs[5], int64_t(p.graph.size()));
        EXPECT_EQ(allsparse, 2);
    }
}

TEST_F(TileSets, AllSparse16Section) {
    AddTiles(4, {1, 1, 1});
    ASSERT_EQ(Finish().status, 0);
    Package p;
    EXPECT_EQ(p.graph, (std::vector<uint8_t>{'!', 'Z', 'K', '!'}));
    // The marker is written even with no tile to follow it, and the closing entry 4 points just
    // past it.
    EXPECT_EQ(p.offs, (std::vector<int64_t>{-1, -1, -1, 4}));
    EXPECT_EQ(allsparse, 3);
    EXPECT_EQ(oldlen, 0);
}

TEST_F(TileSets, WholeSetHoldsOnlyTheStoredTiles) {
    auto t = AddTiles(2, {0, 1, 0, 0}, 4);
    ASSERT_EQ(Finish().status, 0);
    Package p;
    ASSERT_EQ(p.offs.size(), 2u);   // one chunk number for the set
    EXPECT_EQ(p.offs[0], 4);
    // The sparse tile leaves no gap in the chunk, so 3 x 32 bytes come out and the tiles after it
    // move down by one.
    EXPECT_EQ(p.Tile(0, 3 * 32), Join(t));
    EXPECT_EQ(allsparse, 0);
    EXPECT_EQ(Data[3].offset, 1);
}

TEST_F(TileSets, AllSparseWholeSetIsOneZeroByte) {
    AddTiles(3, {1, 1});
    ASSERT_EQ(Finish().status, 0);
    Package p;
    // The set keeps its chunk number even when empty: the zero byte gives it offset 4 and end 5
    // instead of a sparse entry.
    EXPECT_EQ(p.graph, (std::vector<uint8_t>{'!', 'Z', 'K', '!', 0}));
    EXPECT_EQ(p.offs, (std::vector<int64_t>{4, 5}));
}

TEST_F(TileSets, WholeSetOf16BitLengthOnly) {
    for (int n : {1023, 1024}) {
        Fresh('V');
        totalobjects = 1100;
        // Fresh sized the tables for 200 objects. Sparse is indexed by totalobjects * kind + tile,
        // so it must be resized after totalobjects changes and before AddTiles writes to it.
        Sparse.assign(size_t(totalobjects) * 8, 0);
        auto t = AddTiles(2, std::vector<int>(size_t(n), 0));
        Result r = Finish();
        if (n == 1023) {
            EXPECT_EQ(r.status, 0) << r.out;
            Package p;
            EXPECT_EQ(p.Tile(0, 1023 * 64), Join(t));
        } else {
            EXPECT_EQ(r.status, 1);
            EXPECT_NE(r.out.find("The TILE8 set is 65536 bytes, too big for one chunk (65535 at most)! Use -T8."),
                      std::string::npos)
                << r.out;
        }
    }
}

TEST_F(TileSets, WholeSetLargerThanTheWorkBuffer) {
    compbufmax = 40000;
    totalobjects = 1300;
    Sparse.assign(size_t(totalobjects) * 8, 0);
    // 40040 bytes pass the 40000-byte buffer but stay below 65535, so it is the buffer limit that
    // stops the run.
    AddTiles(3, std::vector<int>(1001, 0));   // 1001 x 40 bytes
    Result r = Finish();
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("The TILE8M set is too big for the allocated buffer (compression)! Use -T8."),
              std::string::npos)
        << r.out;
}

// -BIT on EGA: a masked 16x16 tile with a clear mask was stored in 128 bytes.
TEST_F(TileSets, BitModeSizes) {
    bit = 1;
    // The flags and bytes are set by hand because AddTiles would give both tiles the same size.
    Sparse[size_t(totalobjects) * 5 + 0] = 0;
    Sparse[size_t(totalobjects) * 5 + 1] = 0;
    std::vector<uint8_t> t0 = Art(128, 1), t1 = Art(160, 2);
    AddTmp(5, t0);
    AddTmp(5, t1);
    Data[5].num = 2;
    // Bits run from the top: 0x80 marks tile 0 as the 128-byte one and leaves tile 1 at 160.
    T16bit[0] = 0x80;
    T16whichbit = 2;
    ASSERT_EQ(Finish().status, 0);
    Package p;
    // The bit array takes chunk 0, with a length prefix, and shifts the tiles to chunks 1 and 2.
    EXPECT_EQ(start, 1);
    EXPECT_EQ(p.Prefix(0), 1u);
    EXPECT_EQ(p.Chunk(0), std::vector<uint8_t>{0x80});
    EXPECT_EQ(p.Tile(1, 128), t0);
    EXPECT_EQ(p.Tile(2, 160), t1);
    EXPECT_EQ(oldlen, 288);
}

// The read position skips sparse tiles; a kind with no tiles leaves no trace.
TEST_F(TileSets, ThirtyTwosOnEveryAdapter) {
    for (char a : {'C', 'E', 'V'}) {
        Fresh(a);
        auto t = AddTiles(7, {1, 0, 1, 0, 0}, 30);
        ASSERT_EQ(Finish().status, 0);
        Package p;
        uint16_t size = datakinds[TILE32MDATA].graphlen[gmode];
        EXPECT_EQ(p.offs[0], -1);
        EXPECT_EQ(p.Tile(1, size), t[0]);
        EXPECT_EQ(p.Tile(3, size), t[1]);
        EXPECT_EQ(p.Tile(4, size), t[2]);
        EXPECT_TRUE(p.MarkerAt(0));
        // The leading sparse tile takes no room, so the first stored tile follows the marker.
        EXPECT_EQ(p.offs[1], 4);
        EXPECT_EQ(p.offs[5], int64_t(p.graph.size()));
    }
}

TEST_F(TileSets, SectionTotalsCountTileBytesOnly) {
    AddTiles(4, {0, 0, 1});
    // The steps run one by one and end with the 16x16 section, so no later section can change its
    // totals. Status -1 means that no step stopped the program.
    Result r = Run([] {
        SetupFinish();
        CreateOffsets();
        CompressSpecial();
        Compress16();
    });
    ASSERT_EQ(r.status, -1) << r.out;
    EXPECT_EQ(constlen, 256);
    // The 4 bytes taken off are the section's marker.
    EXPECT_EQ(constcomp, currentlen - 4);
}

}  // namespace
}  // namespace tilmak::outtest

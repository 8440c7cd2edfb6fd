// The package is the same with the extended-memory cache, without it, and
// with too little memory for it, also for art that does not compress.
#include "output_fixture.h"

#include "platform/textscreen.h"

namespace tilmak::outtest {
namespace {

using Cache = OutputTest;

struct Files {
    std::vector<uint8_t> graph, head, dict, info;
    bool operator==(const Files&) const = default;
};

Files Collect() {
    return {ReadAll("EGAGRAPH.ABC"), ReadAll("EGAHEAD.ABC"), ReadAll("EGADICT.ABC"), ReadAll("GFXINFOE.ABC")};
}

// A run with every cached kind; noise makes coded chunks longer than their
// items, as art that does not compress does.
void Scenario(bool noise) {
    OutputTest::Fresh();
    if (noise)
        for (int i = 0; i < 3; i++) OutputTest::AddExtern("Z" + std::to_string(i) + ".BIN", std::vector<uint8_t>(80000, 0));
    auto item = [&](size_t n, uint32_t seed) { return noise ? Noise(n, seed) : Art(n, seed); };
    OutputTest::AddPic(8, 5, 9, item(45 * 8 + 1, 1));   // odd lengths: the moves round up
    OutputTest::AddPic(8, 3, 3, item(9 * 8, 2));
    OutputTest::AddPic(9, 2, 2, item(2 * 2 * 8 * 5, 3));
    OutputTest::AddSprite(SprStruct{3, 10, 0, 0, 0, 0, 23, 9, 4}, item(3 * 10 * 5 + 3, 4));
    OutputTest::AddTiles(4, {0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 5, noise);
    OutputTest::AddTiles(5, {0, 0, 1}, 6, noise);
    OutputTest::AddTiles(6, {0, 0, 0, 0}, 7, noise);
    OutputTest::AddTiles(7, {1, 0}, 8, noise);
    OutputTest::AddTiles(2, {0, 0}, 9, noise);
}

Files RunWith(int32_t kb, uint32_t* allocations) {
    Scenario(true);
    xmsFreeKB = kb;
    Result r = OutputTest::Finish();
    EXPECT_EQ(r.status, 0) << kb << ": " << r.out;
    *allocations = pc::XMSAllocations();
    return Collect();
}

TEST_F(Cache, SameBytesOnOffAndShort) {
    for (bool noise : {false, true}) {
        Scenario(noise);
        xmsFreeKB = 0;
        ASSERT_EQ(Finish().status, 0);
        Files without = Collect();
        EXPECT_EQ(pc::XMSAllocations(), 0u);

        Scenario(noise);
        xmsFreeKB = 65535;
        Result r = Finish();
        ASSERT_EQ(r.status, 0) << r.out;
        EXPECT_EQ(pc::XMSAllocations(), 14u);   // two blocks for each of seven sections
        EXPECT_EQ(pc::XMSBlocksInUse(), 0);
        EXPECT_EQ(Collect(), without) << "noise " << noise;

        Scenario(noise);
        xmsFreeKB = 1;   // too little for any section
        ASSERT_EQ(Finish().status, 0);
        EXPECT_EQ(pc::XMSAllocations(), 0u);
        EXPECT_EQ(Collect(), without) << "noise " << noise;
    }
}

// The TILE16 section of noise codes to more than its .TMP file: a block the
// size of the file would not hold it. Memory for twice the file is not
// enough then; more is, and either way the bytes do not change.
TEST_F(Cache, IncompressibleSectionGetsRoomOrIsWrittenDirectly) {
    Scenario(true);
    xmsFreeKB = 0;
    ASSERT_EQ(Finish().status, 0);
    Files without = Collect();
    Package p;
    int64_t coded = p.offs[Data[5].offset] - 4 - p.offs[Data[4].offset];
    int32_t file = 15 * 128;
    ASSERT_GT(coded, file);

    uint32_t allocs = 0;
    // Exactly twice the file in KB, what a same-size output block would
    // ask for: not enough for this section, which is written directly.
    Files twice = RunWith((2 * file + 1023) / 1024, &allocs);
    EXPECT_LT(allocs, 14u);
    EXPECT_EQ(twice, without);
    Files plenty = RunWith(4096, &allocs);
    EXPECT_EQ(allocs, 14u);
    EXPECT_EQ(plenty, without);
}

// The line shows while the section is written; its totals overwrite it.
TEST_F(Cache, CacheLineOnlyWhenUsed) {
    for (int32_t kb : {65535, 1, 0}) {
        Scenario(false);
        xmsFreeKB = kb;
        int row = 0;
        std::string line;
        Result r = Run([&] {
            SetupFinish();
            CreateOffsets();
            CompressSpecial();
            row = pc::cursorY;
            SectionText(30, "Compressing...");
            SectionMarker();
            SectionCache(TILE16DATA, Data[TILE16DATA].num, false);
            line = pc::TextRowString(row, 30, 80);
            SectionUncache();
        });
        ASSERT_EQ(r.status, -1) << r.out;
        EXPECT_EQ(line, kb == 65535 ? "Compressing...       (XMS cache)" : "Compressing...") << kb;
        EXPECT_EQ(xmsok, 0);
        EXPECT_EQ(pc::XMSBlocksInUse(), 0);
    }
}

// The output stage up to the TILE16 section, which the cache takes.
void CacheTileSection() {
    SetupFinish();
    CreateOffsets();
    CompressSpecial();
    SectionMarker();
    SectionCache(TILE16DATA, Data[TILE16DATA].num, false);
}

// The check behind the sizing: a block too small for the coded chunks stops
// with a message before anything is moved past its end.
TEST_F(Cache, ChunksPastTheBlockStop) {
    Scenario(false);
    xmsFreeKB = 65535;
    Result r = Run([] {
        CacheTileSection();
        ASSERT_EQ(xmsok, 1);
        xmsDestRoom = 16;
        FetchItem(TILE16DATA, 0, 128);
        WriteChunk(lbmscreen.data(), 128, false, "TILE16");
    });
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("TILE16 chunks don't fit their XMS cache block!"), std::string::npos) << r.out;
}

// The cache reads the .TMP file as the section is written: one cut short
// meanwhile stops as it does without the cache, not with other bytes.
TEST_F(Cache, FileCutShortWhileCachedStops) {
    Scenario(false);
    xmsFreeKB = 65535;
    Result r = Run([] {
        CacheTileSection();
        ASSERT_EQ(xmsok, 1);
        std::filesystem::resize_file("TILE16.TMP", 200);
        FetchItem(TILE16DATA, 256, 128);
    });
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("The temporary file 'TILE16.TMP' has lost the items grabbed into it!"), std::string::npos)
        << r.out;
}

}  // namespace
}  // namespace tilmak::outtest

// Special chunks, font, picture, sprite and external data chunks.
#include "output_fixture.h"

#include "grab/munge.h"

namespace tilmak::outtest {
namespace {

using Chunks = OutputTest;

// Nine bits round up to two bytes, so the prefix is 2 and the third byte, although set, stays out
// of the chunk. All nine tiles are sparse: they get the numbers 1 to 9 but no bytes, which leaves
// the section's marker as the last four bytes of the graphics file.
TEST_F(Chunks, NineBitArrayHasPrefixTwo) {
    bit = 1;
    cmpt8 = 1;
    AddTiles(3, std::vector<int>(9, 1));
    T8whichbit = 9;
    T8bit[0] = 0xA5;
    T8bit[1] = 0x80;
    T8bit[2] = 0x77;   // past the counted bits: not part of the chunk
    ASSERT_EQ(Finish().status, 0);
    Package p;
    EXPECT_EQ(start, 1);
    EXPECT_EQ(p.offs[0], 0);
    EXPECT_EQ(p.Prefix(0), 2u);
    EXPECT_EQ(p.Chunk(0), (std::vector<uint8_t>{0xA5, 0x80}));
    EXPECT_TRUE(p.MarkerAt(p.graph.size() - 4));   // the all-sparse TILE8M section
    for (size_t c = 1; c <= 9; c++) EXPECT_EQ(p.offs[c], -1) << c;
}

// Rows 1 to 6 of the numbering, in their order, all present.
TEST_F(Chunks, EverySpecialChunkInOrder) {
    bit = 1;
    cmpt8 = 1;
    AddPic(8, 2, 3, Art(48, 1));
    AddPic(9, 1, 2, Art(40, 2));
    AddSprite(SprStruct{-1, 2, -3, 4, -5, 6, -7, 8, 4}, Art(20, 3));
    // The three counters sit on the edges of rounding up to bytes: 1 bit and 8 bits each give one
    // byte, 17 bits give three.
    T8whichbit = 1;
    T8bit[0] = 0x80;
    T16whichbit = 8;
    T16bit[0] = 0x5A;
    T32whichbit = 17;
    T32bit[0] = 1, T32bit[1] = 2, T32bit[2] = 3;
    ASSERT_EQ(Finish().status, 0);
    Package p;
    EXPECT_EQ(start, 6);
    // The size tables are 16-bit values, low byte first: 2 by 3 becomes 2, 0, 3, 0. In the sprite
    // table below, the negative values come out in two's complement, -1 as FF FF.
    EXPECT_EQ(p.Chunk(0), (std::vector<uint8_t>{2, 0, 3, 0}));
    EXPECT_EQ(p.Chunk(1), (std::vector<uint8_t>{1, 0, 2, 0}));
    EXPECT_EQ(p.Chunk(2), (std::vector<uint8_t>{0xFF, 0xFF, 2, 0, 0xFD, 0xFF, 4, 0, 0xFB, 0xFF, 6, 0, 0xF9, 0xFF,
                                                8, 0, 4, 0}));
    EXPECT_EQ(p.Chunk(3), std::vector<uint8_t>{0x80});
    EXPECT_EQ(p.Chunk(4), std::vector<uint8_t>{0x5A});
    EXPECT_EQ(p.Chunk(5), (std::vector<uint8_t>{1, 2, 3}));
    // Markers belong to the data sections. The special chunks follow each other without one, so
    // the four bytes before chunks 1 to 5 must not read as a marker.
    for (int c = 1; c < 6; c++) EXPECT_FALSE(p.MarkerAt(size_t(p.offs[c]) - 4)) << c;
    EXPECT_EQ(Data[8].offset, 6);
}

// Without -BIT no bit array is a chunk, whatever the counters say.
TEST_F(Chunks, NoBitArraysWithoutBit) {
    T16whichbit = 5;
    AddTiles(4, {0});
    ASSERT_EQ(Finish().status, 0);
    EXPECT_EQ(start, 0);
    Package p;
    // With no special chunk, the file opens with the TILE16 marker, and the first tile starts
    // behind its four bytes.
    EXPECT_EQ(p.offs[0], 4);
}

// An empty file still takes room: four prefix bytes holding 0 and one byte of coded data. The next
// external therefore starts at 5, and the two chunks don't share an offset.
TEST_F(Chunks, ZeroByteExternalIsFiveBytes) {
    AddExtern("EMPTY.BIN", {});
    AddExtern("PAL.BIN", Art(768, 8));
    ASSERT_EQ(Finish().status, 0);
    Package p;
    ASSERT_EQ(p.offs.size(), 3u);
    EXPECT_EQ(p.offs[0], 0);
    EXPECT_EQ(p.offs[1], 5);
    EXPECT_EQ(std::vector<uint8_t>(p.graph.begin(), p.graph.begin() + 5), std::vector<uint8_t>(5, 0));
    EXPECT_EQ(p.Chunk(1), Art(768, 8));
    EXPECT_EQ(p.offs[2], int64_t(p.graph.size()));
    // A kind without items gets the number the next chunk would have, here 0 because nothing comes
    // before the externals.
    EXPECT_EQ(Data[7].offset, 0);
}

// Every prefixed chunk's prefix is the length it decodes to.
TEST_F(Chunks, PrefixesEqualDecodedLengths) {
    // The lengths all differ, so a prefix taken from the wrong item shows. The items are added in
    // the order of their chunk numbers, which lets the loop below pair src[i] with chunk 3 + i.
    std::vector<std::vector<uint8_t>> src = {Art(770, 1), Art(900, 2), Art(320, 3), Art(77, 4),
                                             Art(161, 5), Art(65, 6), Art(0, 7),   Art(1234, 8)};
    AddFont(0, src[0]);
    AddFont(1, src[1]);
    AddPic(8, 8, 5, src[2]);
    AddPic(8, 7, 11, src[3]);
    AddPic(9, 1, 1, src[4]);
    AddSprite(SprStruct{1, 1, 0, 0, 0, 0, 0, 0, 4}, src[5]);
    AddExtern("NIL.BIN", src[6]);
    AddExtern("DATA.BIN", src[7]);
    ASSERT_EQ(Finish().status, 0);
    Package p;
    // Three size tables come first, for the pictures, the masked pictures and the sprites; the
    // eight items follow.
    ASSERT_EQ(numall, 3 + 8);
    for (size_t i = 0; i < src.size(); i++) {
        size_t chunk = 3 + i;
        EXPECT_EQ(p.Prefix(chunk), src[i].size()) << chunk;
        EXPECT_EQ(p.Chunk(chunk), src[i]) << chunk;
    }
    EXPECT_TRUE(p.MarkerAt(size_t(p.offs[3]) - 4));   // FONT
    EXPECT_TRUE(p.MarkerAt(size_t(p.offs[4]) - 4));   // FONTM
    EXPECT_TRUE(p.MarkerAt(size_t(p.offs[5]) - 4));   // PIC
    // The second picture has no marker before it, because a section writes its marker once, ahead
    // of its first chunk.
    EXPECT_FALSE(p.MarkerAt(size_t(p.offs[6]) - 4));
    EXPECT_FALSE(p.MarkerAt(size_t(p.offs[9]) - 4));   // externals: no marker
    // The 1234 bytes of external data and the three tables are left out of this total.
    EXPECT_EQ(oldlen, int32_t(770 + 900 + 320 + 77 + 161 + 65));
}

// -X: the chunk carries the planar order, its prefix stays the item length.
TEST_F(Chunks, MungingKeepsEveryPrefix) {
    Fresh('V');
    munge = 1;
    std::vector<uint8_t> pic = Art(8 * 8, 1), picm = Art(2 * 16 * 8, 2), spr = Art(2 * 24 * 8, 3);
    AddPic(8, 8, 8, pic);
    AddPic(9, 16, 8, picm);
    AddSprite(SprStruct{24, 8, 0, 0, 0, 0, 0, 0, 4}, spr);
    ASSERT_EQ(Finish().status, 0);
    Package p;
    // Builds the expected bytes apart from the stage. An item of two blocks, such as the 256 bytes
    // of the 16 by 8 masked picture, has each block of w * h bytes reordered by itself; the 64
    // bytes of the 8 by 8 picture are one block.
    auto munged = [](std::vector<uint8_t> v, uint16_t w, uint16_t h) {
        VL_MungePic(v.data(), w, h);
        if (v.size() == 2u * w * h) VL_MungePic(v.data() + w * h, w, h);
        return v;
    };
    EXPECT_EQ(p.Prefix(3), pic.size());
    EXPECT_EQ(p.Prefix(4), picm.size());
    EXPECT_EQ(p.Prefix(5), spr.size());
    EXPECT_EQ(p.Chunk(3), munged(pic, 8, 8));
    // Guards the test itself: if munging left the bytes alone, the comparison above would prove
    // nothing.
    EXPECT_NE(p.Chunk(3), pic);
    EXPECT_EQ(p.Chunk(4), munged(picm, 16, 8));
    EXPECT_EQ(p.Chunk(5), munged(spr, 24, 8));
}

// A 24 by 8 sprite needs two blocks of 192 bytes, 384 in all. This item has 192, so the stage has
// to stop before it reorders bytes past the item's end.
TEST_F(Chunks, MungingStopsAtTheItemsOwnBytes) {
    Fresh('V');
    munge = 1;
    AddSprite(SprStruct{24, 8, 0, 0, 0, 0, 0, 0, 4}, Art(24 * 8, 3));   // no room for a data block
    Result r = Finish();
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("SPRITE is smaller than the size in its table; it can't be munged!"), std::string::npos)
        << r.out;
}

// Fonts count coded bytes alone, pictures with the prefix.
TEST_F(Chunks, TotalsRule) {
    AddFont(0, Art(500, 1));
    AddFont(0, Art(300, 2));
    Result r = Run([] {
        SetupFinish();
        CreateOffsets();
        CompressSpecial();
        CompressFonts();
    });
    // Run gives -1 when the function returns by itself, without a stop.
    ASSERT_EQ(r.status, -1) << r.out;
    EXPECT_EQ(constlen, 800);
    // What is taken off is one marker of 4 bytes and a 4-byte prefix for each of the two fonts.
    // Fonts have no size table, so nothing else has been written.
    EXPECT_EQ(constcomp, currentlen - 4 - 2 * 4);

    Fresh();
    AddPic(8, 1, 1, Art(500, 1));
    AddPic(8, 1, 1, Art(300, 2));
    r = Run([] {
        SetupFinish();
        CreateOffsets();
        CompressSpecial();
        // The picture table is already in the file here, so its bytes are taken off again below.
        // What remains is the marker, the prefixes and the coded pictures.
        int32_t before = currentlen;
        CompressPics();
        currentlen -= before;
    });
    ASSERT_EQ(r.status, -1) << r.out;
    EXPECT_EQ(constlen, 800);
    EXPECT_EQ(constcomp, currentlen - 4);
}

struct SizeCase {
    int k;
    int32_t extra;   // bytes past compbufmax
    // Looked for when extra is above 0; the cases that fit leave it empty.
    const char* message;
};

class ChunkSizes : public OutputTest, public ::testing::WithParamInterface<SizeCase> {};

TEST_P(ChunkSizes, ItemsUpToTheWorkBuffer) {
    compbufmax = 40000;
    const SizeCase& c = GetParam();
    // With extra 0 the item fills the buffer to the last byte, 40000, and must pass; with extra 1
    // it has 40001 bytes and must stop.
    std::vector<uint8_t> item = Art(size_t(compbufmax + c.extra), 5);
    if (c.k == 10)
        AddSprite(SprStruct{}, item);
    else
        AddPic(c.k, 1, 1, item);
    Result r = Finish();
    if (c.extra <= 0) {
        ASSERT_EQ(r.status, 0) << r.out;
        Package p;
        // Chunk 0 is the size table of the kind, so its single item is chunk 1.
        EXPECT_EQ(p.Chunk(1), item);
    } else {
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.out.find(c.message), std::string::npos) << r.out;
    }
}

INSTANTIATE_TEST_SUITE_P(Output, ChunkSizes,
                         ::testing::Values(SizeCase{8, 0, ""}, SizeCase{9, 0, ""}, SizeCase{10, 0, ""},
                                           SizeCase{8, 1, "PIC is too big for the allocated buffer (compression)!"},
                                           SizeCase{9, 1, "PICM is too big for the allocated buffer (compression)!"},
                                           SizeCase{10, 1,
                                                    "SPRITE is too big for the allocated buffer (compression)!"}),
                         [](const auto& param) {
                             // Test names must be unique within the suite: three kinds with two
                             // endings give six different ones.
                             return std::string(param.param.k == 8 ? "PIC" : param.param.k == 9 ? "PICM" : "SPRITE") +
                                    (param.param.extra > 0 ? "OneByteMore" : "Exactly");
                         });

}  // namespace
}  // namespace tilmak::outtest

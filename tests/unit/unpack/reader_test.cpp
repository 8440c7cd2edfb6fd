// The package reader on packages coded with the program's coder: every chunk
// decodes to its source bytes, and damaged packages give faults, not crashes.
#include <gtest/gtest.h>

#include <random>

#include "pkgbuild.h"
#include "unpack/package.h"

namespace tilmak::unpack {
namespace {

using test::BuildPackage;
using test::MakeFont;
using test::NamedItem;
using test::PackagePlan;
using test::Pattern;

// Each test fills a PackagePlan, turns it into files in memory with BuildPackage and gives them to
// ReadPackage, then looks at the chunks, tables and faults of the Package. The Damage tests change
// one or more of those files between the two calls. FullSpec is the plan behind both the round
// trips and Good(), so the chunk numbers and byte positions written into the damage tests follow
// from the order and count of its items. Faults turns the fault list into text for failure
// messages, and HasFault finds one expected fault among however many there are.
std::string Faults(const Package& p) {
    std::string s;
    for (const auto& f : p.faults) s += f.file + ": " + f.message + "\n";
    return s;
}

// The file name must match exactly, the words may stand anywhere in the message. Other faults in
// the list do not matter, so a test that allows no others must also check the count.
bool HasFault(const Package& p, const std::string& file, const std::string& words) {
    for (const auto& f : p.faults)
        if (f.file == file && f.message.find(words) != std::string::npos) return true;
    return false;
}

// A package with every kind of chunk. Pictures are w byte columns by h rows.
PackagePlan FullSpec(char a, bool four, bool t8) {
    // Chunks come out in the order tables, fonts, pictures, sprites, tiles, externs, whatever the
    // order here. Adding an item to one kind shifts the number of each chunk behind it, and the
    // tests below use fixed numbers such as 6 for TITLE.
    PackagePlan s;
    s.adapter = a;
    s.four = four;
    s.t8PerTile = t8;
    // Bytes per pixel group: EGA data has four planes, the other adapters count as one here. TITLE
    // is thus 4 * 16 * 4 = 256 bytes for E and 64 for C or V; masked items take one plane more.
    const uint32_t planes = a == 'E' ? 4 : 1;
    s.fonts.push_back(MakeFont(a, false, 8, 32, {5, 8, 3, 12}));
    s.fonts.push_back(MakeFont(a, false, 10, 65, {7}));
    s.fontms.push_back(MakeFont(a, true, 6, 48, {4, 9}));
    s.pics.push_back({"TITLE", Pattern(4 * 16 * planes, 1), 4, 16});
    s.pics.push_back({"MAP", Pattern(8 * 8 * planes, 2), 8, 8});
    s.picms.push_back({"LOGO", Pattern(2 * 8 * (planes + 1), 3), 2, 8});
    // The values go into SprStruct in declaration order. The eighth, 27, is yh, which the round
    // trip reads back from the sprite table; the same nine numbers are repeated there as the
    // expected bytes.
    SprStruct spr{4, 12, 0, 2, 1, 2, 12, 27, 4};
    s.sprites.push_back({"PLAYER", Pattern(4 * 12 * (planes + 1), 4), 0, 0, spr});
    // Five slots a kind with the third one empty, so a gap has tiles on both sides. The seed 100 *
    // k + i differs for each tile of the six kinds: the last masked 16x16 tile has 304.
    for (int k = 0; k < 6; k++) {
        const uint32_t t = TileBytes(Kind(K_TILE8 + k), a);
        for (int i = 0; i < 5; i++) {
            if (i == 2) s.tiles[k].push_back(std::nullopt);   // a sparse slot
            else s.tiles[k].push_back(Pattern(t, 100 * k + i));
        }
    }
    s.externs.push_back({"LEVEL1", Pattern(300, 9)});
    // An extern of no bytes still takes a chunk number, and as the last item it tests the end of
    // the file.
    s.externs.push_back({"EMPTY", {}});
    return s;
}

struct Case {
    char adapter;
    bool four, t8, h;
};

// The fixture holds no state; it is there to carry the Case parameter.
class RoundTrip : public ::testing::TestWithParam<Case> {};

// The expected chunks are listed by hand in package order as pairs of kind and bytes, then
// compared with the reader's list one by one. The order of the push_back calls is therefore part
// of the test.
TEST_P(RoundTrip, EveryChunkDecodesToItsBytes) {
    const Case c = GetParam();
    PackagePlan s = FullSpec(c.adapter, c.four, c.t8);
    // Without the header source the reader has no names to give, so the name checks further down
    // run only when h is set.
    s.writeH = c.h;
    // Sparse slots exist only in per-tile sets; a whole 8x8 set just leaves them out.
    const Package p = ReadPackage(BuildPackage(s), true);
    ASSERT_TRUE(p.faults.empty()) << Faults(p);
    // With -4 a header entry is four bytes, otherwise three.
    EXPECT_EQ(p.entrySize, c.four ? 4 : 3);

    std::vector<std::pair<Kind, std::vector<uint8_t>>> want;
    const uint32_t planes = c.adapter == 'E' ? 4 : 1;
    (void)planes;
    // A picture table entry is width and height as 16-bit values, low byte first: 4, 0, 16, 0 is
    // TITLE with 4 byte columns and 16 rows. The masked pictures have a table of their own.
    want.push_back({K_STRUCTPIC, {4, 0, 16, 0, 8, 0, 8, 0}});
    want.push_back({K_STRUCTPICM, {2, 0, 8, 0}});
    std::vector<uint8_t> spr;
    // Each value lies between 0 and 255, so the high byte is 0. A larger or negative number in
    // FullSpec would need real splitting here. Nine values make 18 bytes.
    for (int16_t v : {4, 12, 0, 2, 1, 2, 12, 27, 4}) spr.push_back(uint8_t(v)), spr.push_back(0);
    want.push_back({K_STRUCTSPRITE, spr});
    for (const auto& f : s.fonts) want.push_back({K_FONT, f});
    for (const auto& f : s.fontms) want.push_back({K_FONTM, f});
    for (const auto& it : s.pics) want.push_back({K_PIC, it.data});
    for (const auto& it : s.picms) want.push_back({K_PICM, it.data});
    for (const auto& it : s.sprites) want.push_back({K_SPRITE, it.data});
    for (int k = 0; k < 6; k++) {
        // Without -T8 each of the two 8x8 kinds is one chunk with its tiles back to back. The
        // empty slot adds nothing, so the set holds four tiles, not five.
        if (k < 2 && !c.t8) {
            std::vector<uint8_t> set;
            for (const auto& t : s.tiles[k])
                if (t) set.insert(set.end(), t->begin(), t->end());
            want.push_back({Kind(K_TILE8 + k), set});
            continue;
        }
        // A tile with its own chunk keeps its number even when empty; an empty vector stands for
        // the sparse slot.
        for (const auto& t : s.tiles[k]) want.push_back({Kind(K_TILE8 + k), t ? *t : std::vector<uint8_t>{}});
    }
    for (const auto& it : s.externs) want.push_back({K_EXTERN, it.data});

    // Stops the test before the loop indexes past the shorter list. FullSpec gives 34 chunks with
    // whole 8x8 sets (3 tables, 3 fonts, 4 pictures and sprites, 2 sets, 20 tile slots, 2 externs)
    // and 42 with -T8.
    ASSERT_EQ(p.chunks.size(), want.size());
    for (size_t i = 0; i < want.size(); i++) {
        const Chunk& ch = p.chunks[i];
        EXPECT_EQ(ch.kind, want[i].first) << "chunk " << i;
        // A sparse chunk has no data to compare, so it is enough that none was expected. This
        // catches a real item that is taken for a sparse one.
        if (ch.sparse) {
            EXPECT_TRUE(want[i].second.empty()) << "chunk " << i;
            continue;
        }
        ASSERT_TRUE(ch.decoded) << "chunk " << i;
        EXPECT_EQ(ch.data, want[i].second) << "chunk " << i << " " << KindName(ch.kind);
    }
    // Three tables and three fonts come first, so the pictures start at chunk 6. Names gain a
    // suffix by kind (PIC, PICM, SPR), while an extern keeps its plain name.
    if (c.h) {
        EXPECT_EQ(p.chunks[6].name, "TITLEPIC");
        EXPECT_EQ(p.chunks[7].name, "MAPPIC");
        EXPECT_EQ(p.chunks[8].name, "LOGOPICM");
        EXPECT_EQ(p.chunks[9].name, "PLAYERSPR");
        EXPECT_EQ(p.chunks.back().name, "EMPTY");
    }
    ASSERT_EQ(p.picTable.size(), 2u);
    EXPECT_EQ(p.spriteTable[0].yh, 27);
    // Chunk 10 is the 8x8 set right after the sprite; five slots less the empty one leave 4 tiles.
    if (!c.t8) {
        EXPECT_EQ(p.chunks[10].tiles, 4u);
    }
}

// A selection, not every combination: each adapter runs once or more with and without the header
// source, and each flag is seen both on and off.
INSTANTIATE_TEST_SUITE_P(Packages, RoundTrip,
                         ::testing::Values(Case{'E', false, false, true}, Case{'C', false, false, true},
                                           Case{'V', false, false, true}, Case{'E', true, true, true},
                                           Case{'V', true, false, false}, Case{'C', false, true, false},
                                           Case{'E', false, false, false}));

TEST(Reader, BitArraysShrinkTheirTiles) {
    // With -BIT a masked tile whose bit is set is stored at the unmasked size.
    PackagePlan s;
    // A 16x16 EGA tile is 32 bytes a plane: 128 bytes in four planes, 160 with the mask. The first
    // tile is given at 128 because its bit is set below.
    s.adapter = 'E';
    s.tiles[3] = {Pattern(128, 1), Pattern(160, 2), std::nullopt};
    // Bits count from the top of the byte, so 0x80 marks tile 0 alone and tile 1 keeps its mask.
    // The array becomes chunk 0 and pushes the tiles to chunks 1 to 3.
    s.bits[1] = std::vector<uint8_t>{0x80};
    for (bool h : {true, false}) {
        s.writeH = h;
        const Package p = ReadPackage(BuildPackage(s), true);
        ASSERT_TRUE(p.faults.empty()) << Faults(p);
        ASSERT_EQ(p.chunks.size(), 4u);
        EXPECT_EQ(p.chunks[0].kind, K_T16BITS);
        EXPECT_TRUE(p.chunks[1].noMask);
        EXPECT_EQ(p.chunks[1].data.size(), 128u);
        EXPECT_EQ(p.chunks[2].data.size(), 160u);
        EXPECT_TRUE(p.chunks[3].sparse);
    }
}

TEST(Reader, OnlyMaskedFontsWithoutHeaderSource) {
    PackagePlan s;
    s.fontms.push_back(MakeFont('E', true, 8, 65, {6, 6}));
    // With no names to go by, the sole chunk must still come out as a masked font and not as a
    // plain one.
    s.writeH = false;
    const Package p = ReadPackage(BuildPackage(s), true);
    ASSERT_TRUE(p.faults.empty()) << Faults(p);
    ASSERT_EQ(p.chunks.size(), 1u);
    EXPECT_EQ(p.chunks[0].kind, K_FONTM);
}

// tilmak writes no graphics file for a run without chunks; the package is
// read, but it does not hold: a game has nothing to load.
TEST(Reader, EmptyRunHasNoGraphicsFile) {
    PackagePlan s;
    PackageFiles f = BuildPackage(s);
    // BuildPackage leaves the optional unset for such a run, which is different from a file of
    // zero bytes.
    EXPECT_FALSE(f.graph);
    const Package p = ReadPackage(f, true);
    EXPECT_EQ(p.numall, 0u);
    // Must stop on any other count, as the next lines index the first fault.
    ASSERT_EQ(p.faults.size(), 1u) << Faults(p);
    EXPECT_EQ(p.faults[0].file, "EGAGRAPH.TST");
    EXPECT_EQ(p.faults[0].message.rfind("is missing: the package holds no chunks", 0), 0u) << Faults(p);
}

TEST(Reader, AllSparseTileSectionKeepsItsMarker) {
    PackagePlan s;
    // Two empty 16x16 slots are chunks 0 and 1, so the 32x32 tile is chunk 2. Each section begins
    // with a 4-byte marker, and the section with no data still has one: 4 + 4 puts the tile at
    // offset 8.
    s.tiles[2] = {std::nullopt, std::nullopt};
    s.tiles[4] = {Pattern(512, 3)};
    const Package p = ReadPackage(BuildPackage(s), true);
    EXPECT_TRUE(p.faults.empty()) << Faults(p);
    EXPECT_EQ(p.chunks[2].offset, 8);   // two markers in front of it
}

// ---------------------------------------------------------------- damage

PackageFiles Good() { return BuildPackage(FullSpec('E', false, false)); }

TEST(Damage, FlippedHeaderByte) {
    PackageFiles f = Good();
    (*f.head)[3 * 7] ^= 0x01;   // entry of chunk 7, the second picture
    // Bit 0 of the entry's low byte was flipped, so the offset is off by one and no longer agrees
    // with where the chunk before it ends.
    const Package p = ReadPackage(f, true);
    EXPECT_TRUE(HasFault(p, f.headName, "chunk 7 (PIC MAPPIC): the offset is")) << Faults(p);
}

TEST(Damage, TruncatedGraphicsFile) {
    for (size_t cut : {size_t(1), size_t(5), size_t(100), size_t(400)}) {
        // A new copy for each cut, so the losses do not add up. The header stays whole, and its
        // last entry no longer fits the shorter file.
        PackageFiles f = Good();
        f.graph->resize(f.graph->size() - cut);
        const Package p = ReadPackage(f, true);
        EXPECT_TRUE(HasFault(p, f.headName, "the last entry is")) << Faults(p);
        EXPECT_FALSE(p.faults.empty());
    }
    PackageFiles f = Good();
    // Ten bytes are left while the header still points far beyond them. The fault must be found
    // even with the second argument of ReadPackage false.
    f.graph->resize(10);
    const Package p = ReadPackage(f, false);
    EXPECT_TRUE(HasFault(p, f.headName, "lies past the end of EGAGRAPH.TST")) << Faults(p);
    // Nothing left, not even the marker of the first section: the walk goes
    // on past the end and must find no bytes there.
    PackagePlan font;
    font.fonts.push_back(MakeFont('E', false, 8, 65, {6}));
    PackageFiles e = BuildPackage(font);
    // The optional stays set: the file is there but has no bytes, so this is not the case of a
    // missing file. Both faults below are wanted, which shows that the reader goes on after the
    // first.
    e.graph->clear();
    const Package q = ReadPackage(e, true);
    EXPECT_TRUE(HasFault(q, e.graphName, "no section marker at 0 before the FONT section")) << Faults(q);
    EXPECT_TRUE(HasFault(q, e.graphName, "chunk 0 (FONT 0): 0 bytes, too short for its length prefix")) << Faults(q);
}

TEST(Damage, WrongDictionary) {
    // The dictionary of another package: a valid tree, the wrong code.
    PackagePlan other;
    other.externs.push_back({"X", Pattern(500, 77)});
    // Replaces the pattern with 500 equal bytes, so the dictionary is built from quite different
    // byte counts than those of Good().
    other.externs[0].data.assign(500, 0x41);
    PackageFiles f = Good();
    f.dict = BuildPackage(other).dict;
    const Package p = ReadPackage(f, true);
    EXPECT_FALSE(p.faults.empty());
    // The dictionary itself passes as a tree, so the damage has to show in the graphics file,
    // where the codes no longer decode as they should.
    bool graphFault = false;
    for (const auto& x : p.faults) graphFault |= x.file == f.graphName;
    EXPECT_TRUE(graphFault) << Faults(p);
}

TEST(Damage, DictionaryThatIsNoTree) {
    // An entry is four bytes, bit0 and then bit1, each low byte first. A value below 256 is a
    // leaf, one from 256 on is node value - 256. So 256 + 254 = 510, stored as FE 01, leads back
    // to the head node 254, and 600 would be node 344, beyond the last.
    struct D { const char* what; int entry; uint16_t bit0, bit1; const char* words; };
    const D cases[] = {
        {"loop to the head", 200, 256 + 254, 0, "reached twice"},
        {"past the last node", 254, 600, 1, "past the last node"},
        {"leaf twice", 254, 7, 7, "two codes"},
    };
    for (const D& d : cases) {
        PackageFiles f = Good();
        (*f.dict)[4 * d.entry] = uint8_t(d.bit0), (*f.dict)[4 * d.entry + 1] = uint8_t(d.bit0 >> 8);
        (*f.dict)[4 * d.entry + 2] = uint8_t(d.bit1), (*f.dict)[4 * d.entry + 3] = uint8_t(d.bit1 >> 8);
        const Package p = ReadPackage(f, true);
        EXPECT_TRUE(HasFault(p, f.dictName, d.words)) << d.what << "\n" << Faults(p);
    }
    PackageFiles f = Good();
    // 1000 bytes hold 250 entries instead of the 256 that 1024 bytes make.
    f.dict->resize(1000);
    EXPECT_TRUE(HasFault(ReadPackage(f, true), f.dictName, "not 1024"));
}

TEST(Damage, FilesMissingOrOfTheWrongSize) {
    {
        PackageFiles f = Good();
        // Leaves 45 bytes. The header source goes too, so nothing can stand in for the information
        // file.
        f.info->pop_back();
        f.hsource.reset();
        const Package p = ReadPackage(f, true);
        EXPECT_TRUE(HasFault(p, f.infoName, "not 46")) << Faults(p);
    }
    {
        PackageFiles f = Good();
        f.info.reset();
        // The header source stands in for the information file.
        const Package p = ReadPackage(f, true);
        EXPECT_TRUE(HasFault(p, f.infoName, "is missing"));
        // Exactly one fault: the absent file itself must not bring others with it.
        EXPECT_EQ(p.faults.size(), 1u) << Faults(p);
        // The header has one entry more than there are chunks, for the end of the file: 34 chunks
        // need 35 entries of 3 bytes, 105 in all.
        EXPECT_EQ(p.chunks.size(), Good().head->size() / 3 - 1);
    }
    {
        PackageFiles f = Good();
        // 106 bytes are no whole number of 3-byte entries.
        f.head->push_back(0);
        EXPECT_TRUE(HasFault(ReadPackage(f, true), f.headName, "bytes long"));
    }
    {
        PackageFiles f = Good();
        f.graph.reset();
        EXPECT_TRUE(HasFault(ReadPackage(f, true), f.graphName, "is missing"));
    }
}

TEST(Damage, LengthPrefixAndInformation) {
    {
        PackageFiles f = Good();
        const int64_t at = 3 * 6;   // chunk 6, TITLEPIC
        // Puts the 3-byte offset together, low byte first. The chunk starts there with its 4-byte
        // length, so off + 3 is the top byte of that length.
        const uint32_t off = (*f.head)[at] | (*f.head)[at + 1] << 8 | (*f.head)[at + 2] << 16;
        (*f.graph)[off + 3] = 0x7F;   // a prefix of about 2 GB
        const Package p = ReadPackage(f, true);
        // Which complaint follows the chunk's name is left open; what counts is that the length is
        // refused under the right chunk.
        EXPECT_TRUE(HasFault(p, f.graphName, "chunk 6 (PIC TITLEPIC): ")) << Faults(p);
    }
    {
        PackageFiles f = Good();
        (*f.info)[24] += 1;   // one picture more than there is
        const Package p = ReadPackage(f, true);
        EXPECT_TRUE(HasFault(p, f.infoName, "pictures")) << Faults(p);
        // The header source still tells the true count, 2, so it now disagrees with the
        // information file's 3 and gets a fault of its own.
        EXPECT_TRUE(HasFault(p, f.hName, "NUMPICS is 2")) << Faults(p);
    }
    {
        PackageFiles f = Good();
        *f.hsource += "#define STARTTILE16 99\n";
        // The first 16x16 tile is really chunk 12, after 3 tables, 3 fonts, 4 pictures and sprites
        // and 2 sets.
        EXPECT_TRUE(HasFault(ReadPackage(f, true), f.hName, "STARTTILE16 is 99"));
    }
}

// Each count of the information file is held against the chunks between
// its kind's first chunk number and the next kind's, and against the header
// source: one more item than there is names the kind in both.
TEST(Damage, EveryCountOfTheInformationFile) {
    struct Field {
        int byte;
        const char* info;   // what the information file's fault begins with
        const char* h;      // and the header source's
    };
    const Field fields[] = {
        {0, "8x8 tiles: ", "NUMTILE8 is "},           {2, "masked 8x8 tiles: ", "NUMTILE8M is "},
        {4, "16x16 tiles: ", "NUMTILE16 is "},        {6, "masked 16x16 tiles: ", "NUMTILE16M is "},
        {8, "32x32 tiles: ", "NUMTILE32 is "},        {10, "masked 32x32 tiles: ", "NUMTILE32M is "},
        {24, "pictures: ", "NUMPICS is "},            {26, "masked pictures: ", "NUMPICM is "},
        {28, "sprites: ", "NUMSPRITES is "},
    };
    // Counts the faults that begin with the words. A search anywhere in the message would let "8x8
    // tiles: " match "masked 8x8 tiles: " as well. The callers want exactly 1, so a fault reported
    // twice fails too.
    auto begins = [](const Package& p, const std::string& file, const std::string& words) {
        int n = 0;
        for (const auto& f : p.faults) n += f.file == file && f.message.rfind(words, 0) == 0;
        return n;
    };
    for (const Field& fd : fields) {
        SCOPED_TRACE(fd.info);
        // Uses -T8, so that an 8x8 kind has a chunk for each slot and its count can be held
        // against chunk numbers like the others.
        PackageFiles f = BuildPackage(FullSpec('E', false, true));
        (*f.info)[size_t(fd.byte)] += 1;
        const Package p = ReadPackage(f, true);
        EXPECT_EQ(begins(p, f.infoName, fd.info), 1) << Faults(p);
        EXPECT_EQ(begins(p, f.hName, fd.h), 1) << Faults(p);
    }
}

TEST(Damage, MarkersAndSparseEntries) {
    {
        PackageFiles f = Good();
        // Chunk 3 is the first font: its marker sits 4 bytes before it.
        const uint32_t off = (*f.head)[9] | (*f.head)[10] << 8 | (*f.head)[11] << 16;
        (*f.graph)[off - 2] = 'X';
        EXPECT_TRUE(HasFault(ReadPackage(f, true), f.graphName, "no section marker"));
    }
    {
        PackageFiles f = Good();
        // Three bytes of 0xFF mark a sparse slot in a 3-byte entry; chunk 6 is a picture, which
        // may not be one.
        for (int i = 0; i < 3; i++) (*f.head)[3 * 6 + i] = 0xFF;   // a picture marked sparse
        EXPECT_TRUE(HasFault(ReadPackage(f, true), f.headName, "which only a tile can be"));
    }
}

// Random damage anywhere never crashes the reader, and changes to the graphics
// file are noticed.
TEST(Damage, RandomBytesNeverCrash) {
    const PackageFiles good = Good();
    // The fixed seed gives the same 300 rounds in each run, so a failure can be repeated.
    std::mt19937 rng(42);
    int noticed = 0, graphTries = 0;
    for (int round = 0; round < 300; round++) {
        PackageFiles f = good;
        const int which = int(rng() % 5);
        // 0 to 3 pick the file whose bytes are changed. For 4 the pointer is set but not used, as
        // that round cuts the graphics file instead.
        std::vector<uint8_t>* v = which == 0 ? &*f.graph : which == 1 ? &*f.head : which == 2 ? &*f.dict : &*f.info;
        if (which == 4) {
            // The remainder is below the size, so the file gets shorter by one byte or more and
            // may end up empty.
            f.graph->resize(rng() % f.graph->size());
        } else {
            const size_t n = 1 + rng() % 4;
            // The mask is 1 to 255, not 0, so each hit changes its byte. Two hits on the same byte
            // can still cancel out.
            for (size_t i = 0; i < n; i++) (*v)[rng() % v->size()] ^= uint8_t(1 + rng() % 255);
        }
        const Package p = ReadPackage(f, true);
        // Damage to the other files only has to leave the reader running; whether it is noticed is
        // not counted.
        if (which == 0 || which == 4) {
            graphTries++;
            if (!p.faults.empty()) noticed++;
        }
    }
    // A flipped bit inside coded data can by chance still decode to the right length.
    EXPECT_GT(noticed, graphTries * 8 / 10);
}

}  // namespace
}  // namespace tilmak::unpack

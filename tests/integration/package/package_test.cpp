// Scripts run end to end: the package the output stage writes from them.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "huffman/huffman.h"
#include "support/ilbm_writer.h"
#include "support/run_tilmak.h"

namespace tilmak::test {
namespace {

// Runs small scripts through the program in a temporary directory and checks the package files
// they leave, byte for byte where it can. The Package constructor loads the graphics, header and
// dictionary files of one extension and builds the decoder, so its other methods can then unpack
// chunks by number. The tests compare those chunks with the .TMP files of the same run or with
// values worked out by hand. The numbering test and the cache test share one project, whose
// screens are drawn by Art and Mark.
struct Package {
    std::vector<uint8_t> graph;
    std::vector<int64_t> offs;   // -1: sparse
    std::vector<huffnode> dict = std::vector<huffnode>(256);
    HuffDecoder decoder;

    Package(const TempDir& dir, const std::string& ext, int entrybytes = 3) {
        graph = dir.Read("EGAGRAPH." + ext);
        std::vector<uint8_t> head = dir.Read("EGAHEAD." + ext);
        // Entries are stored low byte first. Bytes left at the end that don't fill a whole entry
        // are dropped.
        for (size_t i = 0; i + entrybytes <= head.size(); i += entrybytes) {
            uint32_t v = 0;
            for (int b = 0; b < entrybytes; b++) v |= uint32_t(head[i + b]) << (8 * b);
            // All ones in the entry's own width means sparse. With three bytes 0xFFFFFF becomes
            // -1, but with four bytes the same value is an ordinary offset.
            offs.push_back(v == (entrybytes == 3 ? 0xFFFFFFu : 0xFFFFFFFFu) ? -1 : int64_t(v));
        }
        std::vector<uint8_t> d = dir.Read("EGADICT." + ext);
        // 256 nodes of two 16-bit words, low byte first, make 1024 bytes. With any other size the
        // nodes keep their zeros.
        for (int n = 0; n < 256 && d.size() == 1024; n++)
            dict[n] = {uint16_t(d[n * 4] | d[n * 4 + 1] << 8), uint16_t(d[n * 4 + 2] | d[n * 4 + 3] << 8)};
        MakeDecoder(dict.data(), decoder);
    }

    std::vector<uint8_t> Decode(size_t at, uint32_t length) const {
        std::vector<uint8_t> out(length);
        // The compressed length isn't known here, so the decoder is offered the whole rest of the
        // file and asked for length bytes. A short count fails the test, but the full-size vector
        // is still returned.
        const uint32_t got = HuffDecode(decoder, graph.data() + at, uint32_t(graph.size() - at), out.data(), length);
        EXPECT_EQ(got, length) << "the graphics file ends inside the chunk at " << at;
        return out;
    }
    // The unpacked length, four bytes low byte first, in front of the compressed data. For a
    // sparse chunk the -1 turns into a huge index, and graph.at throws.
    uint32_t Prefix(size_t c) const {
        size_t at = size_t(offs.at(c));
        return uint32_t(graph.at(at) | graph.at(at + 1) << 8 | graph.at(at + 2) << 16 | graph.at(at + 3) << 24);
    }
    std::vector<uint8_t> Chunk(size_t c) const { return Decode(size_t(offs.at(c)) + 4, Prefix(c)); }
    // Tile chunks have no length prefix, so decoding starts at the offset itself and the caller
    // must give the size: 32 bytes for one TILE8, 128 for one TILE16.
    std::vector<uint8_t> Tile(size_t c, uint32_t n) const { return Decode(size_t(offs.at(c)), n); }
    // The position is signed so that a caller can pass an offset less 4. For a chunk at offset 0
    // that is -4, which gives false instead of a read before the buffer.
    bool MarkerAt(int64_t at) const {
        return at >= 0 && size_t(at) + 4 <= graph.size() && std::memcmp(&graph[size_t(at)], "!ZK!", 4) == 0;
    }
};

std::vector<uint16_t> Info(const TempDir& dir, const std::string& ext) {
    std::vector<uint8_t> b = dir.Read("GFXINFOE." + ext);
    std::vector<uint16_t> f;
    for (size_t i = 0; i + 1 < b.size(); i += 2) f.push_back(uint16_t(b[i] | b[i + 1] << 8));
    return f;
}

// The pattern is fixed by the seed, so runs can be repeated and screens with different seeds
// differ. With seed 1, the pixel at 6,4 is (10 + 6 + 3 + 1) % 16 = 4.
Picture Art(int seed, int colours = 16) {
    Picture p = MakePicture(320, 200);
    for (int y = 0; y < p.height; y++)
        for (int x = 0; x < p.width; x++)
            p.pixels[size_t(y) * p.width + x] = uint8_t(((x / 3) * 5 + (y / 2) * 3 + (x * y) % 7 + seed) % colours);
    return p;
}

// Draws an 8 by 8 corner sign: the top row and left column in colour 15, the rest in 0. The whole
// square must lie inside the picture, as nothing is clipped.
void Mark(Picture& p, int x, int y) {
    for (int r = 0; r < 8; r++)
        for (int i = 0; i < 8; i++) p.pixels[size_t(y + r) * p.width + x + i] = (r == 0 || i == 0) ? 15 : 0;
}

std::vector<uint8_t> Ilbm(const Picture& p) {
    IlbmOptions opt;
    opt.planes = 4;
    opt.compress = true;
    return MakeILBM(p, opt);
}

// The numbering example with whole tile rows: 2 pictures, 1 sprite, one row
// of 36 TILE8 slots (19 on the screen) and one row of 18 TILE16 slots (12 on
// the screen) whose second slot is marked sparse.
void WriteNumberingProject(const TempDir& dir, const std::string& extra = "") {
    // The script says LOAD ART; an EGA run adds the letter E to the name, and a mask screen has ME
    // instead.
    dir.Write("ARTE.LBM", Ilbm(Art(1)));
    dir.Write("SPRE.LBM", Ilbm(Art(2)));
    dir.Write("SPRME.LBM", Ilbm(MakePicture(320, 200, 0)));   // no pixel transparent
    Picture t16 = Art(3);
    // 40,16 is the corner of the second TILE16 slot, which is why chunk 7 comes out sparse.
    Mark(t16, 40, 16);
    dir.Write("T16E.LBM", Ilbm(t16));
    // The extra text goes before the first START, so a section passed in there is grabbed ahead of
    // the pictures.
    dir.Write("NUM.SCR", "BEGIN NUM\r\n" + extra +
                             "START PIC\r\nLOAD ART\r\nGRAB 0,0,2,2,ALPHA\r\nGRAB 2,0,1,1,BETA\r\n"
                             "START SPRITES\r\nLOAD SPR\r\nGRAB 0,0,2,2,0,0,0,0,HERO\r\n"
                             "START TILE8\r\nLOAD ART\r\nGRAB 36\r\n"
                             "START TILE16\r\nLOAD T16\r\nGRAB 18\r\nEND\r\n");
}

TEST(OutputPackage, NumberingWithWholeRows) {
    TempDir dir;
    WriteNumberingProject(dir);
    RunResult r = RunTilmak(dir.path(), {"-E", "-F", "-L", "NUM.SCR"});
    ASSERT_EQ(r.status, 0) << r.out << r.err;

    Package p(dir, "NUM");
    ASSERT_EQ(p.offs.size(), 25u);   // 24 chunks and the end entry
    EXPECT_EQ(p.offs[24], int64_t(p.graph.size()));
    // Chunk 0 STRUCTPIC, 1 STRUCTSPRITE, 2 and 3 the pictures, 4 the sprite,
    // 5 the TILE8 set, 6 to 23 the TILE16 slots.
    EXPECT_EQ(p.offs[0], 0);
    // Two 16-bit words for each picture, the width in bytes and the height in lines: GRAB 0,0,2,2
    // gives 2 and 16, GRAB 2,0,1,1 gives 1 and 8.
    EXPECT_EQ(p.Chunk(0), (std::vector<uint8_t>{2, 0, 16, 0, 1, 0, 8, 0}));
    EXPECT_EQ(p.Prefix(1), 18u);
    // The marker sits in the four bytes before the first chunk of a section. Chunk 3 is the second
    // picture of its section, so it has none.
    for (int c : {2, 4, 5, 6}) EXPECT_TRUE(p.MarkerAt(p.offs[c] - 4)) << c;
    EXPECT_FALSE(p.MarkerAt(p.offs[3] - 4));
    EXPECT_EQ(p.offs[7], -1);
    for (int c = 18; c < 24; c++) EXPECT_EQ(p.offs[c], -1) << c;   // columns off the screen

    std::vector<uint8_t> pics = p.Chunk(2), second = p.Chunk(3);
    pics.insert(pics.end(), second.begin(), second.end());
    EXPECT_EQ(pics, dir.Read("PIC.TMP"));
    EXPECT_EQ(p.Chunk(4), dir.Read("SPRITE.TMP"));
    // The TILE8 set is one chunk holding just the 19 tiles on the screen, 608 bytes, though 36
    // slots are counted.
    EXPECT_EQ(p.Tile(5, 19 * 32), dir.Read("TILE8.TMP"));
    std::vector<uint8_t> tiles;
    for (int c = 6; c < 18; c++) {
        // The sparse slot has no data in the graphics file or in TILE16.TMP, which leaves 11 tiles
        // of 128 bytes.
        if (c == 7) continue;
        std::vector<uint8_t> t = p.Tile(size_t(c), 128);
        tiles.insert(tiles.end(), t.begin(), t.end());
    }
    EXPECT_EQ(tiles, dir.Read("TILE16.TMP"));

    // The tile counts are in slots, but the start numbers are in chunks. All 36 TILE8 slots share
    // chunk 5, so the next start is 6, while the 18 TILE16 slots take a chunk each and end at 24.
    // A kind with no grabs starts where the next one does.
    EXPECT_EQ(Info(dir, "NUM"), (std::vector<uint16_t>{36, 0, 18, 0, 0, 0, 5, 6, 6, 24, 24, 24, 2, 0, 1, 2, 4, 4,
                                                       0, 0, 0, 0, 24}));
    for (const char* line : {"PICs     grabbed: 2", "SPRITEs  grabbed: 1", "TILE8s   grabbed: 36",
                             "TILE16s  grabbed: 18", "MISC DATA import: 0"})
        EXPECT_NE(r.out.find(line), std::string::npos) << line << "\n" << r.out;
    EXPECT_NE(r.out.find("Compressed " + std::to_string(19 * 32) + " to"), std::string::npos) << r.out;
}

TEST(OutputPackage, ScriptThatGrabsNothing) {
    for (bool four : {false, true}) {
        TempDir dir;
        dir.Write("NONE.SCR", "BEGIN ABC\r\nEND\r\n");
        std::vector<std::string> args = {"-E", "-F"};
        if (four) args.push_back("-4");
        args.push_back("NONE.SCR");
        RunResult r = RunTilmak(dir.path(), args);
        ASSERT_EQ(r.status, 0) << r.out << r.err;
        EXPECT_FALSE(dir.Exists("EGAGRAPH.ABC"));
        // With no chunks the header still holds its end entry, a single zero of three bytes, or
        // four with -4.
        EXPECT_EQ(dir.Read("EGAHEAD.ABC"), std::vector<uint8_t>(four ? 4 : 3, 0));
        EXPECT_EQ(dir.Read("GFXINFOE.ABC"), std::vector<uint8_t>(46, 0));
        EXPECT_EQ(dir.Read("EGADICT.ABC").size(), 1024u);
        EXPECT_FALSE(dir.Exists("TILE8.TMP"));
    }
}

// A zero-byte EXTERN is a chunk of five bytes: prefix 0 and the coder's one byte.
TEST(OutputPackage, ZeroByteExternal) {
    TempDir dir;
    dir.Write("NIL.BIN", std::string());
    dir.Write("PAL.BIN", std::string("\x01\x02\x03\x04\x05", 5));
    dir.Write("X.SCR", "BEGIN EXT\r\nEXTERN NOTHING,NIL.BIN\r\nEXTERN PALETTE,PAL.BIN\r\nEND\r\n");
    RunResult r = RunTilmak(dir.path(), {"-E", "-F", "X.SCR"});
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    Package p(dir, "EXT");
    ASSERT_EQ(p.offs.size(), 3u);
    EXPECT_EQ(p.offs[1], 5);
    EXPECT_EQ(std::vector<uint8_t>(p.graph.begin(), p.graph.begin() + 5), std::vector<uint8_t>(5, 0));
    EXPECT_EQ(p.Chunk(1), (std::vector<uint8_t>{1, 2, 3, 4, 5}));
    EXPECT_EQ(p.offs[2], int64_t(p.graph.size()));
    // Word 21 counts the EXTERN chunks.
    EXPECT_EQ(Info(dir, "EXT")[21], 2);
}

// The cache changes nothing in the files: on, off, and with too little memory.
TEST(OutputPackage, SameFilesWithAndWithoutTheCache) {
    std::vector<std::vector<uint8_t>> first;
    for (const char* xms : {"--xms=0", "--xms=65535", "--xms=1", "--xms=3"}) {
        TempDir dir;
        // The TILE32 section gives the cache more data to hold than the numbering project alone.
        WriteNumberingProject(dir, "START TILE32\r\nLOAD T16\r\nGRAB 14\r\n");
        RunResult r = RunTilmak(dir.path(), {"-E", "-F", xms, "NUM.SCR"});
        ASSERT_EQ(r.status, 0) << xms << r.out << r.err;
        std::vector<std::vector<uint8_t>> files;
        for (const char* n : {"EGAGRAPH.NUM", "EGAHEAD.NUM", "EGADICT.NUM", "GFXINFOE.NUM"}) files.push_back(dir.Read(n));
        // Without this, four runs that wrote no graphics would agree with each other and pass.
        ASSERT_FALSE(files[0].empty());
        if (first.empty())
            first = files;
        else
            EXPECT_EQ(files, first) << xms;
    }
}

}  // namespace
}  // namespace tilmak::test

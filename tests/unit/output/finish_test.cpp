// The finish pipeline: numbering, file layouts, the stops of the stage.
#include "output_fixture.h"

#include "grab/munge.h"
#include "platform/keyboard.h"
#include "platform/textscreen.h"

#include <sys/resource.h>
#include <regex>
#include <unistd.h>

// g++ names AddressSanitizer with a macro, clang with a feature test.
#if defined(__SANITIZE_ADDRESS__)
#define TILMAK_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TILMAK_ASAN 1
#endif
#endif
#ifndef TILMAK_ASAN
#define TILMAK_ASAN 0
#endif

namespace tilmak::outtest {
namespace {

using FinishStage = OutputTest;

// Gives the coded length of the bytes without a prefix. No code table is passed in: the coder uses
// the one the last run left behind, so call this after Finish(), or the lengths belong to other
// codes. Codes go down to 24 levels at most, three bytes for each source byte, which is what the
// buffer allows for.
uint32_t Coded(const std::vector<uint8_t>& bytes) {
    std::vector<uint8_t> out(bytes.size() * 3 + 16);
    return HuffCompressHuge(bytes.data(), uint32_t(bytes.size()), out.data());
}

// Without -T8 the TILE8 tiles are coded together as one chunk; this makes the block that chunk is
// compared with.
std::vector<uint8_t> Join(const std::vector<std::vector<uint8_t>>& parts) {
    std::vector<uint8_t> all;
    for (const auto& p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
}

// Reads the info file as 16-bit values, low byte first. A single byte left at the end would be
// dropped, so the length of the file needs a check of its own.
std::vector<uint16_t> Info() {
    std::vector<uint8_t> b = ReadAll(Package::Name("GFXINFO?."));
    std::vector<uint16_t> f;
    for (size_t i = 0; i + 1 < b.size(); i += 2) f.push_back(uint16_t(b[i] | b[i + 1] << 8));
    return f;
}

// 2 pictures, 1 sprite, 5 TILE8 tiles without -T8, 3 TILE16 tiles of
// which the second is sparse.
TEST_F(FinishStage, WorkedNumberingExample) {
    std::vector<uint8_t> pic0 = Art(40 * 8, 1), pic1 = Art(16 * 4, 2), spr = Art(96, 3);
    AddPic(8, 10, 8, pic0);
    AddPic(8, 4, 4, pic1);
    AddSprite(SprStruct{3, 16, 0, 0, 1, 2, 22, 15, 4}, spr);
    auto t8 = AddTiles(2, {0, 0, 0, 0, 0}, 10);
    auto t16 = AddTiles(4, {0, 1, 0}, 20);

    Result r = Finish();
    ASSERT_EQ(r.status, 0) << r.out;

    // Two special chunks: the picture table and the sprite table. There are no masked pictures, so
    // no table is written for them.
    EXPECT_EQ(start, 2);
    // Listed by data index, while the numbers follow the order of the sections: pictures 2 and 3,
    // the sprite 4, the TILE8 set 5, the TILE16 tiles 6 to 8. Kinds without items take the number
    // that is next at their turn, such as 2 for both fonts and 9 for the tile kinds after TILE16.
    const int32_t want[11] = {2, 2, 5, 6, 6, 9, 9, 9, 2, 4, 4};
    for (int k = 0; k < 11; k++) EXPECT_EQ(Data[k].offset, want[k]) << "data index " << k;
    EXPECT_EQ(numall, 9);

    Package p;
    // Nine chunks and the end entry, three bytes each.
    ASSERT_EQ(p.offs.size(), 10u);   // 30 bytes
    EXPECT_EQ(ReadAll(Package::Name("?GAHEAD.")).size(), 30u);
    EXPECT_EQ(p.offs[0], 0);
    // The sparse tile keeps its number, 7, but has no place in the file.
    EXPECT_EQ(p.offs[7], -1);
    EXPECT_EQ(p.offs[9], int64_t(p.graph.size()));

    // Chunk 0, chunk 1, marker, 2, 3, marker, 4, marker, 5, marker, 6, 8.
    std::vector<uint8_t> pictable = {10, 0, 8, 0, 4, 0, 4, 0};
    std::vector<uint8_t> sprtable = {3, 0, 16, 0, 0, 0, 0, 0, 1, 0, 2, 0, 22, 0, 15, 0, 4, 0};
    // Chunks with a prefix take 4 bytes more than their coded data, and the last chunk before a
    // new section is followed by that section's marker, another 4. Each offset below is built from
    // the one before, so the first one that fails points at the wrong chunk.
    EXPECT_EQ(p.offs[1], 4 + Coded(pictable));
    EXPECT_TRUE(p.MarkerAt(size_t(p.offs[1] + 4 + Coded(sprtable))));
    EXPECT_EQ(p.offs[2], p.offs[1] + 4 + Coded(sprtable) + 4);
    EXPECT_EQ(p.offs[3], p.offs[2] + 4 + Coded(pic0));
    EXPECT_EQ(p.offs[4], p.offs[3] + 4 + Coded(pic1) + 4);
    EXPECT_TRUE(p.MarkerAt(size_t(p.offs[4] - 4)));
    EXPECT_EQ(p.offs[5], p.offs[4] + 4 + Coded(spr) + 4);
    EXPECT_TRUE(p.MarkerAt(size_t(p.offs[5] - 4)));
    // Tile chunks have no prefix: the 4 here is the TILE16 marker.
    EXPECT_EQ(p.offs[6], p.offs[5] + Coded(Join(t8)) + 4);
    EXPECT_TRUE(p.MarkerAt(size_t(p.offs[6] - 4)));
    // Chunk 8 starts right where chunk 6 ends, since chunk 7 is sparse and adds nothing. t16 holds
    // the bytes of the present tiles alone, so its second entry belongs to chunk 8.
    EXPECT_EQ(p.offs[8], p.offs[6] + Coded(t16[0]));
    EXPECT_EQ(p.offs[9], p.offs[8] + Coded(t16[1]));

    // Every chunk decodes back to its source bytes.
    EXPECT_EQ(p.Chunk(0), pictable);
    EXPECT_EQ(p.Chunk(1), sprtable);
    EXPECT_EQ(p.Chunk(2), pic0);
    EXPECT_EQ(p.Chunk(3), pic1);
    EXPECT_EQ(p.Chunk(4), spr);
    // With no prefix to read, the decoded length has to be given: 5 * 32 bytes for the set, 128
    // for a TILE16 tile.
    EXPECT_EQ(p.Tile(5, 5 * 32), Join(t8));
    EXPECT_EQ(p.Tile(6, 128), t16[0]);
    EXPECT_EQ(p.Tile(8, 128), t16[1]);

    // First the six tile counts, in which the sparse tile counts too (3 for TILE16), then the
    // first chunk of each tile kind. The counts of pictures, masked pictures and sprites follow,
    // 2, 0 and 1, with their first chunks 2, 4 and 4.
    std::vector<uint16_t> want_info = {5, 0, 3, 0, 0, 0, 5, 6, 6, 9, 9, 9, 2, 0, 1, 2, 4, 4, 0, 0, 0, 0, 9};
    EXPECT_EQ(Info(), want_info);
    EXPECT_EQ(allsparse, 1);
    // Tile bytes count before compression; the tables do not.
    EXPECT_EQ(oldlen, int32_t(pic0.size() + pic1.size() + spr.size() + 5 * 32 + 2 * 128));
    EXPECT_FALSE(Exists("TILE16.TMP"));   // deleted without -L
}

// An empty run still writes its header, information and dictionary. The header is the end entry
// alone, a 0 of three or four bytes; the older graphics file is not replaced.
TEST_F(FinishStage, NothingGrabbed) {
    for (int four = 0; four < 2; four++) {
        Fresh();
        Do4offs = int16_t(four);
        WriteAll("EGAGRAPH.ABC", {1, 2, 3});
        Result r = Finish();
        ASSERT_EQ(r.status, 0) << r.out;
        EXPECT_EQ(ReadAll("EGAGRAPH.ABC"), (std::vector<uint8_t>{1, 2, 3}));   // left as it was
        EXPECT_EQ(ReadAll("EGAHEAD.ABC"), std::vector<uint8_t>(four ? 4 : 3, 0));
        EXPECT_EQ(ReadAll("GFXINFOE.ABC"), std::vector<uint8_t>(46, 0));
        EXPECT_EQ(ReadAll("EGADICT.ABC").size(), 1024u);
        EXPECT_EQ(numall, 0);
    }
}

TEST_F(FinishStage, NamesOfEveryAdapter) {
    const char* letters = "CEV";
    for (int a = 0; a < 3; a++) {
        Fresh(letters[a]);
        std::strcpy(ext, "WL1");
        AddTiles(4, {0});
        ASSERT_EQ(Finish().status, 0);
        std::string l(1, letters[a]);
        for (const std::string& n : {l + "GAGRAPH.WL1", l + "GAHEAD.WL1", l + "GADICT.WL1", "GFXINFO" + l + ".WL1"})
            EXPECT_TRUE(Exists(n)) << n;
    }
}

TEST_F(FinishStage, LeaveTmpKeepsTheTmpFiles) {
    leavetmp = 1;
    AddTiles(4, {0, 0});
    ASSERT_EQ(Finish().status, 0);
    EXPECT_TRUE(Exists("TILE16.TMP"));
}

// The last tile is sparse, so without externals the end entry follows a chunk that has no offset
// of its own. With one, it has to move on past the external data.
TEST_F(FinishStage, LastEntryIsTheFileLengthWithAndWithoutExternals) {
    for (int with = 0; with < 2; with++) {
        Fresh();
        AddTiles(6, {0, 1});
        if (with) AddExtern("PAL.BIN", Art(768, 5));
        ASSERT_EQ(Finish().status, 0);
        Package p;
        ASSERT_EQ(p.offs.size(), size_t(numall) + 1);
        EXPECT_EQ(p.offs.back(), int64_t(p.graph.size()));
    }
}

// The limit counts chunks, not the end entry: eight tiles and two externals make 10 and pass,
// although the header then has 11 entries. A ninth tile makes 11 and stops. Sparse tiles count
// like others.
TEST_F(FinishStage, OffsetTableHoldsExactlyTotalObjects) {
    for (int extra = 0; extra < 2; extra++) {
        Fresh();
        totalobjects = 10;
        Sparse.assign(80, 0);
        AddTiles(4, std::vector<int>(8 + extra, 1));
        AddExtern("A.BIN", {1});
        AddExtern("B.BIN", {2});
        Result r = Finish();
        if (!extra) {
            EXPECT_EQ(r.status, 0) << r.out;
            EXPECT_EQ(numall, 10);
        } else {
            EXPECT_EQ(r.status, 1);
            EXPECT_NE(r.out.find("ERROR! Not enough space allocated for OFFSETTABLE. Talk to Zelvane!\n"
                                 "You need space for 11 objects, pal."),
                      std::string::npos)
                << r.out;
        }
    }
}

struct StopCase {
    const char* name;
    // A plain function pointer: the lambdas can't capture anything and reach the fixture through
    // its static methods. It is called in the test body, after the fixture has been set up.
    void (*arrange)();
    const char* message;
};

class FinishStops : public OutputTest, public ::testing::WithParamInterface<StopCase> {};

TEST_P(FinishStops, WithTheirMessages) {
    GetParam().arrange();
    Result r = Finish();
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find(GetParam().message), std::string::npos) << r.out;
}

INSTANTIATE_TEST_SUITE_P(
    Output, FinishStops,
    ::testing::Values(
        StopCase{"LumpOpen", [] { lumpactive = 1; }, "You didn't ENDLUMP before ENDing your script!"},
        StopCase{"NoBegin", [] { begin = 0; }, "How can you END when you haven't even BEGUN?"},
        StopCase{"LongExtension", [] { std::strcpy(ext, "ABCDE"); },
                 "The extension 'ABCDE' is too long! Output names take 4 characters at most."},
        StopCase{"ExternGone",
                 [] {
                     // The file is there when it is added and gone when the stage comes to read
                     // it.
                     OutputTest::AddExtern("GONE.BIN", {1, 2, 3});
                     std::filesystem::remove("GONE.BIN");
                 },
                 "The external file 'GONE.BIN' cannot be found!"},
        StopCase{"ExternTooBig",
                 [] {
                     compbufmax = 40000;
                     OutputTest::AddExtern("BIG.BIN", std::vector<uint8_t>(40001, 7));
                 },
                 "The external file 'BIG.BIN' is too big for the allocated buffer (compression)!"},
        StopCase{"FontTooBig",
                 [] {
                     compbufmax = 40000;
                     OutputTest::AddFont(0, Art(40001, 1));
                 },
                 "FONT is too big for the allocated buffer (compression)!"},
        StopCase{"CodedPastOutputBuffer",
                 [] {
                     // Zeros everywhere else give the picture's bytes long codes.
                     OutputTest::AddExtern("ZERO.BIN", std::vector<uint8_t>(60000, 0));
                     // The 60000 zeros take the shortest code and push the other values about a
                     // level deeper, to roughly 9 bits. The 990 bytes then code to around 990 * 9
                     // / 8 = 1113 bytes, more than the 1000 of databuffer, though the picture
                     // itself would fit.
                     OutputTest::AddPic(8, 1, 1, Noise(990, 4));
                     databuffer.assign(1000, 0);
                 },
                 "PIC is too big for the output buffer (compression)!"},
        StopCase{"HeaderCannotBeCreated",
                 [] {
                     // A folder in the way that cannot be deleted; the message has no closing quote.
                     std::filesystem::create_directories("EGAHEAD.ABC/x");
                     OutputTest::AddTiles(4, {0});
                 },
                 "Couldn't create 'EGAHEAD.ABC!"},
        StopCase{"FourByteHeaderFull",
                 [] {
                     Do4offs = 1;
                     // Room for more objects than the test uses; with a smaller limit the
                     // OFFSETTABLE stop would come first and hide this one.
                     totalobjects = 20000;
                     // Every tile is marked sparse, so the count alone can be set and no tile data
                     // is needed.
                     Sparse.assign(size_t(totalobjects) * 8, 1);
                     Data[4].num = 16383;
                 },
                 "ERROR! A 4-byte header holds at most 16382 chunks, and you have 16383!"}),
    [](const auto& param) { return std::string(param.param.name); });

// What the coder refuses stops the run in the run's words: through the
// fatal stop, which deletes the .TMP files, or, for a code too long, on its
// own, which leaves them. No package is put in place.
TEST_F(FinishStage, HuffmanRefusalsInTheRunsWords) {
    struct Case {
        const char* what;
        void (*arrange)();
        const char* message;
        bool keepsTmpFiles;
    } cases[] = {
        {"a byte without a code",
         [] {
             // Only a, b and c are counted: the font's one byte 10h has no code.
             const uint8_t abc[3] = {'a', 'b', 'c'};
             // The font is put together by hand so that its byte stays out of the counts. Codes
             // are made from the counts, which leaves 10h without one when the font is coded.
             CountBytes(abc, 3);
             AppendAll(datakinds[FONTDATA].tmpname, {0x10});
             FontOffs[1] = 1;
             Data[0].num = 1;
         },
         "Huffman error: byte value 16 has no code!", false},
        {"a counted byte deeper than 24 levels",
         [] {
             // Gives the counts 1, 1, 2, 3, 5 and so on. With such counts, each merge joins the
             // sum so far with the next count, so the tree grows as a single chain, one level for
             // each value, until the rarest counted byte lies too deep.
             uint32_t a = 1, b = 1;
             for (int i = 0; i < 25; i++, b += a, a = b - a) counts[i] = a;
         },
         "Error: Huffman bit string went over 32 bits!\n", true},
        {"the last code a leaf", [] { std::fill(std::begin(counts), std::end(counts), 0x7FFFFFFFu); },
         "Weirdo huffman error: last code wasn't a node!", false},
        {"the head not node 254", [] { counts[0] = 0x80000000u; }, "Weirdo huffman error: headnode wasn't 254!",
         false},
    };
    for (const Case& c : cases) {
        Fresh();
        // No section of these runs uses this file. It is put there to show which way the run
        // stopped: the fatal stop deletes it, the coder's own stop does not.
        WriteAll("TILE16.TMP", {1});
        c.arrange();
        Result r = Finish();
        EXPECT_EQ(r.status, 1) << c.what;
        const std::string want = c.message;
        // The output must end with the message, not just contain it: anything printed after it
        // fails the test.
        EXPECT_TRUE(r.out.size() >= want.size() && r.out.compare(r.out.size() - want.size(), want.size(), want) == 0)
            << c.what << ": " << r.out;
        EXPECT_EQ(Exists("TILE16.TMP"), c.keepsTmpFiles) << c.what;
        EXPECT_FALSE(Exists(Package::Name("?GAHEAD."))) << c.what;
    }
}

TEST_F(FinishStage, FourByteHeaderTakes16382Chunks) {
    Do4offs = 1;
    totalobjects = 20000;
    Sparse.assign(size_t(totalobjects) * 8, 1);
    Data[4].num = 16382;
    Result r = Finish();
    EXPECT_EQ(r.status, 0) << r.out;
    // 16382 chunks and the end entry make 16383 entries, 65532 bytes. One chunk more would bring
    // the header to 65536.
    EXPECT_EQ(ReadAll("EGAHEAD.ABC").size(), 16383u * 4);
}

TEST_F(FinishStage, ThreeByteOffsetsStopAt16MB) {
    AddTiles(4, {0});
    // Runs the stage up to the point where the files are made. That last step is then repeated
    // below with other lengths, on the state this run leaves in the globals.
    Result r = Run([] {
        SetupFinish();
        CreateOffsets();
        CompressSpecial();
        CompressData();
        CompressMisc();
    });
    ASSERT_EQ(r.status, -1) << r.out;
    for (int32_t len : {0xFFFFFE, 0xFFFFFF, 0x1000000}) {
        for (int four = 0; four < 2; four++) {
            Do4offs = int16_t(four);
            // The length is set by hand, so no file of 16 MB has to be written to reach the limit.
            currentlen = len;
            Result g = Run([] { CreateGraphFiles(); });
            // FFFFFFh is the sparse mark: the end entry can't take it either.
            bool stops = !four && len >= 0xFFFFFF;
            EXPECT_EQ(g.status, stops ? 1 : -1) << len << " " << four << g.out;
            if (stops) {
                EXPECT_NE(g.out.find("3-byte offsets reach 16 MB. Use -4 for 4-byte offsets!"), std::string::npos)
                    << g.out;
            }
        }
    }
}

TEST_F(FinishStage, FourCharacterExtensionFitsEveryName) {
    std::strcpy(ext, "ABCD");
    AddTiles(4, {0});
    ASSERT_EQ(Finish().status, 0);
    for (const char* n : {"EGAGRAPH.ABCD", "EGAHEAD.ABCD", "EGADICT.ABCD", "GFXINFOE.ABCD"})
        EXPECT_TRUE(Exists(n)) << n;
    // The name is 12 characters long with this extension; a buffer too short for it would show
    // here as a cut or damaged name.
    EXPECT_STREQ(headname, "EGAHEAD.ABCD");
}

#if !TILMAK_ASAN
// No memory for the work buffer at END: a message, not a crash.
[[noreturn]] void SetupWithoutMemory() {
    // The death test matches what comes out on stderr, so stdout is sent there too.
    dup2(2, 1);
    // 512 MB of address space for the whole process, half of the 1 GB that compbufmax asks for
    // below. The limit would hold for every later test as well, so this function may run only in
    // the child process of a death test.
    rlimit lim{512u << 20, 512u << 20};
    setrlimit(RLIMIT_AS, &lim);
    compbufmax = 0x40000000;
    Result r = OutputTest::Run([] { SetupFinish(); });
    // Run has caught the stop and its output, so the text is passed on to stderr and the status to
    // the exit. If SetupFinish returned normally, the status would be -1 and the exit code 255,
    // which fails the test.
    std::fprintf(stderr, "%s", r.out.c_str());
    std::_Exit(r.status);
}
#endif

TEST_F(FinishStage, WorkBufferThatCannotBeHad) {
#if TILMAK_ASAN
    GTEST_SKIP() << "the address space limit does not mix with the sanitizer";
#else
    // In this style the child starts the test program afresh and runs this test alone, instead of
    // going on from a fork of the current process, whose memory and threads it would inherit.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(SetupWithoutMemory(), ::testing::ExitedWithCode(1),
                "Not enough memory to allocate the compression buffer!");
#endif
}

// Esc waiting during a section: the sections that look at the keyboard stop.
TEST_F(FinishStage, EscDuringASection) {
    struct Case {
        const char* what;
        void (*arrange)();
        // Whether the section looks at the keyboard. Those that don't must finish with status 0
        // although Esc is waiting. For TILE8 it depends on cmpt8: tiles coded one by one can be
        // stopped, the set coded as one chunk can't.
        bool aborts;
    } cases[] = {
        {"FONT", [] { OutputTest::AddFont(0, Art(100, 1)); }, true},
        {"FONTM", [] { OutputTest::AddFont(1, Art(100, 1)); }, true},
        {"PIC", [] { OutputTest::AddPic(8, 1, 1, Art(100, 1)); }, true},
        {"PICM", [] { OutputTest::AddPic(9, 1, 1, Art(100, 1)); }, true},
        {"SPRITE", [] { OutputTest::AddSprite(SprStruct{}, Art(100, 1)); }, false},
        {"TILE16", [] { OutputTest::AddTiles(4, {1, 0}); }, true},
        {"TILE8 set", [] { OutputTest::AddTiles(2, {0, 0}); }, false},
        {"TILE8 -T8", [] { cmpt8 = 1; OutputTest::AddTiles(2, {0, 0}); }, true},
        {"EXTERN", [] { OutputTest::AddExtern("A.BIN", {1, 2}); }, false},
    };
    for (const Case& c : cases) {
        Fresh();
        c.arrange();
        // The key queue outlasts a run. A section that doesn't look leaves Esc waiting, and
        // without the flush here and at the end of the loop it would stop a later case.
        pc::FlushTypeAhead();
        pc::PushKey(pc::Key{27, 1});
        Result r = Finish();
        EXPECT_EQ(r.status, c.aborts ? 1 : 0) << c.what << r.out;
        EXPECT_EQ(r.out.find("Aborted!") != std::string::npos, c.aborts) << c.what;
        pc::FlushTypeAhead();
    }
    // Another key is no reason to stop.
    Fresh();
    AddFont(0, Art(100, 1));
    pc::PushKey(pc::Key{13, 28});
    EXPECT_EQ(Finish().status, 0);
}

// Each section reports on its kind's count line from column 30 of the window,
// the external data on the last line; a kind without items keeps its bare
// count line. The counter and the cache line are gone under the totals.
TEST_F(FinishStage, SectionsReportOnTheirCountLines) {
    // Plenty of memory turns the cache on, so its text is shown and the totals really have
    // something to overwrite.
    xmsFreeKB = 65535;
    AddFont(0, Art(300, 1));
    AddPic(8, 2, 2, Art(16, 2));
    AddSprite(SprStruct{1, 2, 0, 0, 0, 0, 7, 1, 4}, Art(20, 3));
    AddTiles(2, {0, 1, 0}, 4);
    AddTiles(4, {0, 1, 0, 0}, 5);
    AddTiles(7, {0}, 6);
    AddExtern("A.BIN", {1, 2, 3});
    ASSERT_EQ(Finish().status, 0);
    const char* const lines[12] = {"FONTs    grabbed: 1",  "FONTMs   grabbed: 0",  "PICs     grabbed: 1",
                                   "PICMs    grabbed: 0",  "SPRITEs  grabbed: 1",  "TILE8s   grabbed: 3",
                                   "TILE8Ms  grabbed: 0",  "TILE16s  grabbed: 4",  "TILE16Ms grabbed: 0",
                                   "TILE32s  grabbed: 0",  "TILE32Ms grabbed: 1",  "MISC DATA import: 1"};
    // Bytes before compression, in the order of the lines above; -1 marks a kind without items.
    // Sparse tiles appear in the grabbed counts but not here: three TILE8 tiles with one sparse
    // give 2 * 32 = 64, four TILE16 tiles with one sparse give 3 * 128 = 384.
    const int totals[12] = {300, -1, 16, -1, 20, 64, -1, 384, -1, -1, 640, 3};
    int top = 0, left = 0;
    // Finds the window by its first count line instead of assuming a position. Screen rows and
    // columns count from 1 and find() from 0, hence the 1 added to the column.
    for (int row = 1; row <= pc::TEXTROWS && !top; row++) {
        size_t at = pc::TextRowString(row, 1, pc::TEXTCOLS).find(lines[0]);
        if (at != std::string::npos) top = row, left = int(at) + 1;
    }
    ASSERT_NE(top, 0);
    for (int i = 0; i < 12; i++) {
        // Up to column 58 of the screen: the status fields start at 59.
        std::string row = pc::TextRowString(top + i, left, 58);
        std::string want = lines[i];
        if (totals[i] >= 0) {
            // Column 30 of the window is index 29 of the string, so the count line is filled up
            // with spaces to 29 characters before the totals follow.
            want.resize(29, ' ');
            want += "Compressed " + std::to_string(totals[i]) + " to ";
            EXPECT_EQ(row.substr(0, want.size()), want) << i;
            // The coded length may be any number, but after its full stop only spaces are allowed:
            // a remainder of the counter or of the cache text fails here.
            EXPECT_TRUE(std::regex_match(row.substr(want.size()), std::regex("\\d+\\.\\s*"))) << row;
        } else {
            // Trailing spaces are cut before comparing, so any text a section wrote on the line of
            // a kind without items shows up.
            EXPECT_EQ(row.substr(0, row.find_last_not_of(' ') + 1), want) << i;
        }
    }
}

}  // namespace
}  // namespace tilmak::outtest

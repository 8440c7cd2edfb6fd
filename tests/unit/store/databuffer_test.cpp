/*
 * Checks the path of grabbed data from the shared buffer into the temporary files, and the block
 * reads and writes underneath it. A test puts bytes in with Grab, which moves offset on, then
 * calls FlushData, or CheckBuffer for a flush that depends on how full the buffer is, and compares
 * the file with the bytes it put in. The globals type, offset, bufmax and databuffer steer that
 * path, so a test sets them before the call. Failures end in a fatal stop, which test::CatchStop
 * turns into a status and the printed text.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "support/stops.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <functional>
#include <map>
#include <numeric>
#include <string>
#include <vector>

#include "core/stop.h"
#include "core/state.h"
#include "core/settings.h"
#include "huffman/huffman.h"
#include "platform/speaker.h"
#include "core/tmpfiles.h"
#include "store/databuffer.h"
#include "support/fresh_program.h"
#include "support/scratchdir.h"
#include "support/start_tables.h"

using namespace tilmak;
using Bytes = std::vector<uint8_t>;

namespace {


// i * 7 alone repeats every 256 bytes; the i >> 8 term adds one per 256, so the sequence only
// comes round after 65536 bytes. A 32768-byte piece written in the wrong place or twice therefore
// shows up in a comparison.
Bytes Pattern(size_t n, uint8_t seed) {
    Bytes b(n);
    for (size_t i = 0; i < n; i++) b[i] = uint8_t(i * 7 + seed + (i >> 8));
    return b;
}

Bytes FileBytes(const std::string& name) {
    std::string s = test::ReadWholeFile(name);
    return Bytes(s.begin(), s.end());
}

// The 64-bit start value sets the type std::accumulate sums in; a plain 0 would add up in int.
uint64_t CountTotal() { return std::accumulate(std::begin(counts), std::end(counts), uint64_t(0)); }

class Store : public test::FreshProgram {
protected:
    // The base set-up runs first so that it cannot overwrite the values set here. Tests that leave
    // type alone flush to TILE16.TMP.
    void SetUp() override {
        FreshProgram::SetUp();
        format = 'E';
        type = TILE16TYPE;
        test::TakeStartTables();
    }

    // What a grabber does: the item at offset, then the length added.
    void Grab(const Bytes& item) {
        // Nothing is checked here: offset plus the item's size must stay within databuffer.
        // CheckBuffer only looks after the bytes are in, so a test has to choose sizes that fit.
        std::memcpy(databuffer.data() + offset, item.data(), item.size());
        offset += int32_t(item.size());
    }
};

}  // namespace

// The font types are in the list on purpose: with offset 0 the flush returns before it looks at
// the type, while FontsCannotBeFlushed shows the same types stopping once there are bytes.
TEST_F(Store, EmptyFlushWritesNothingForAnyType) {
    for (grabtype t : {FONTTYPE, FONTMTYPE, TILE8TYPE, SPRITETYPE}) {
        type = t;
        FlushData();
    }
    for (const KindStruct& k : datakinds) EXPECT_FALSE(test::PathExists(k.tmpname)) << k.tmpname;
    EXPECT_EQ(CountTotal(), 0u);
}

// A tile type and its ALT partner share one file, so the second flush of each pair must append to
// the first. Seeds 1 to 15 give items of 11 to 25 bytes, 270 in all, so no two items are alike in
// length or content.
TEST_F(Store, FlushGoesToTheFileOfItsDataIndex) {
    struct Case {
        grabtype t;
        const char* file;
    } cases[] = {{TILE8TYPE, "TILE8.TMP"},     {ALT8TYPE, "TILE8.TMP"},     {TILE8MTYPE, "TILE8M.TMP"},
                 {ALT8MTYPE, "TILE8M.TMP"},    {TILE16TYPE, "TILE16.TMP"},  {ALT16TYPE, "TILE16.TMP"},
                 {TILE16MTYPE, "TILE16M.TMP"}, {ALT16MTYPE, "TILE16M.TMP"}, {TILE32TYPE, "TILE32.TMP"},
                 {ALT32TYPE, "TILE32.TMP"},    {TILE32MTYPE, "TILE32M.TMP"}, {ALT32MTYPE, "TILE32M.TMP"},
                 {PICTYPE, "PIC.TMP"},         {PICMTYPE, "PICM.TMP"},      {SPRITETYPE, "SPRITE.TMP"}};
    std::map<std::string, Bytes> want;
    uint8_t seed = 1;
    for (const auto& c : cases) {
        type = c.t;
        Bytes item = Pattern(10 + seed, seed);
        Grab(item);
        FlushData();
        EXPECT_EQ(offset, 0);
        want[c.file].insert(want[c.file].end(), item.begin(), item.end());
        seed++;
    }
    uint64_t total = 0;
    for (const auto& [file, bytes] : want) {
        EXPECT_EQ(FileBytes(file), bytes) << file;
        total += bytes.size();
    }
    // Every byte written was counted, once, and for the kind of its file.
    EXPECT_EQ(CountTotal(), total);
    // kindcounts runs parallel to datakinds, so the position of k picks the row of 256 counters.
    // For the font files, which no case writes, want[] yields an empty entry and the row must be
    // all zero.
    for (const KindStruct& k : datakinds) {
        uint32_t byvalue[256] = {};
        for (uint8_t b : want[k.tmpname]) byvalue[b]++;
        EXPECT_EQ(0, std::memcmp(byvalue, kindcounts[&k - datakinds], sizeof byvalue)) << k.tmpname;
    }
}

TEST_F(Store, AppendCreateAndEmptyFileCreatedAnew) {
    struct Case {
        const char* what;
        bool exists;
        std::string before;
    } cases[] = {{"no file: created", false, ""},
                 {"empty file: created anew", true, ""},
                 {"file with items: appended", true, "earlier items"}};
    for (const auto& c : cases) {
        // The cases share one name, so what the case before left has to go first. The program may
        // still hold that file open, and the flush must notice that the name no longer leads to
        // it.
        std::remove("PIC.TMP");
        if (c.exists) test::WriteWholeFile("PIC.TMP", c.before);
        type = PICTYPE;
        Bytes item = Pattern(300, 9);
        Grab(item);
        FlushData();
        std::string want = c.before + std::string(item.begin(), item.end());
        EXPECT_EQ(test::ReadWholeFile("PIC.TMP"), want) << c.what;
    }
}

// The file stays open between appends; what happens to it by name in
// between still counts, as if it were opened anew for each.
TEST_F(Store, FileChangedBetweenAppendsIsAppendedToAsItIsNow) {
    struct Case {
        const char* what;
        std::function<void()> change;
        // The first item is 40 bytes and the second 30: cut to 5, the file must end up 35 long,
        // with the second item directly after the fifth byte and no gap of zeros up to the old
        // position. Closing for a pause loses nothing, so all 40 stay.
        size_t kept;   // bytes of the first item left before the second
    } cases[] = {{"cut short", [] { ASSERT_EQ(truncate("PIC.TMP", 5), 0); }, 5},
                 {"emptied", [] { ASSERT_EQ(truncate("PIC.TMP", 0), 0); }, 0},
                 {"removed", [] { std::remove("PIC.TMP"); }, 0},
                 {"replaced", [] { test::WriteWholeFile("PIC.TMP", ""); }, 0},
                 {"removed by the run", [] { DeleteTmpFiles(); }, 0},
                 {"closed for a pause", [] { CloseTmpAppends(); }, 40}};
    for (const auto& c : cases) {
        std::remove("PIC.TMP");
        type = PICTYPE;
        const Bytes first = Pattern(40, 1), second = Pattern(30, 2);
        Grab(first);
        FlushData();
        c.change();
        Grab(second);
        FlushData();
        Bytes want(first.begin(), first.begin() + long(c.kept));
        want.insert(want.end(), second.begin(), second.end());
        EXPECT_EQ(FileBytes("PIC.TMP"), want) << c.what;
    }
}

// The descriptor a kept .TMP file is open on, -1 when none is.
int KeptDescriptor(const char* name) {
    for (const auto& e : std::filesystem::directory_iterator("/proc/self/fd")) {
        std::error_code ec;
        const std::filesystem::path target = std::filesystem::read_symlink(e.path(), ec);
        if (!ec && target.filename() == name) return std::stoi(e.path().filename().string());
    }
    return -1;
}

// A close can still lose what a write was given; the kept files are closed
// before the output stage reads them, and a failure there stops the run.
TEST_F(Store, KeptTmpFileThatCannotBeClosedStops) {
    type = PICTYPE;
    Grab(Pattern(40, 1));
    FlushData();
    const int fd = KeptDescriptor("PIC.TMP");
    ASSERT_GE(fd, 0);
    // Closed behind its back, once the capture holds its own descriptors,
    // so that no file takes the number: the close to come fails.
    test::Stopped s = test::CatchStop([fd] {
        ::close(fd);
        CloseTmpAppends();
    });
    EXPECT_TRUE(s.stopped);
    EXPECT_NE(s.out.find("Couldn't close 'PIC.TMP': Bad file descriptor!"), std::string::npos) << s.out;
    // Files about to be removed are closed without a word.
    Grab(Pattern(40, 1));
    // The failed close must not leave the old descriptor remembered: this flush has to open
    // PIC.TMP anew, or the search below would find none.
    FlushData();
    const int again = KeptDescriptor("PIC.TMP");
    ASSERT_GE(again, 0);
    EXPECT_FALSE(test::CatchStop([again] {
                     ::close(again);
                     CloseTmpAppends(false);
                 }).stopped);
    EXPECT_EQ(KeptDescriptor("PIC.TMP"), -1);
}

// The name is given without its extension, which the call adds, and the current type, still
// TILE16TYPE, plays no part. The buffer is emptied as in a flush.
TEST_F(Store, AddDataToFileDoesNotCount) {
    Grab(Pattern(50, 3));
    AddDataToFile("FONT");
    EXPECT_EQ(FileBytes("FONT.TMP"), Pattern(50, 3));
    EXPECT_EQ(offset, 0);
    EXPECT_EQ(CountTotal(), 0u);  // the font grabber counts before it writes
}

// The limit is a fifth of bufmax, rounded down, times four, and only a fill above it flushes.
// 118784 / 5 gives 23756, times 4 is 95024; multiplying first would give 95027 and fail the last
// case. For 81920 the division is exact and the limit is 65536.
TEST_F(Store, FourFifthsFlushRule) {
    struct Case {
        int32_t max;
        int32_t fill;
        bool flushes;
    } cases[] = {{81920, 65536, false}, {81920, 65537, true}, {118784, 95024, false}, {118784, 95025, true}};
    for (const auto& c : cases) {
        std::remove("TILE16.TMP");
        bufmax = c.max;
        // The buffer is resized along with bufmax, as a flush reads offset bytes from it.
        databuffer.assign(size_t(bufmax), 0x5A);
        offset = c.fill;
        CheckBuffer();
        EXPECT_EQ(offset, c.flushes ? 0 : c.fill) << c.max << " " << c.fill;
        EXPECT_EQ(filelen("TILE16.TMP"), c.flushes ? c.fill : 0);
    }
}

// A fill of exactly 65536 is kept, so the second item starts at an offset that no longer fits in
// 16 bits. An offset cut to 16 bits would be 0 and the item would overwrite the first. The 128
// bytes more pass the limit, and both items go out in one flush.
TEST_F(Store, NextItemLandsAtSixtyFiveK) {
    Bytes first = Pattern(65536, 1);
    Grab(first);
    CheckBuffer();
    ASSERT_EQ(offset, 65536);
    Bytes second = Pattern(128, 200);
    Grab(second);
    CheckBuffer();
    EXPECT_EQ(offset, 0);
    Bytes file = FileBytes("TILE16.TMP");
    ASSERT_EQ(file.size(), 65536u + 128u);
    EXPECT_TRUE(std::equal(second.begin(), second.end(), file.begin() + 65536));
    EXPECT_TRUE(std::equal(first.begin(), first.end(), file.begin()));
}

TEST_F(Store, OverflowStopsWithItsTwoLinesAndKeepsTheFiles) {
    test::WriteWholeFile("TILE16.TMP", "kept");
    pc::SpeakerOn(1500);
    // Only the number goes past the end, no byte does. This offset is also over the four-fifths
    // limit, so the overflow test has to come before the flush, which would otherwise read beyond
    // the buffer and add to the kept file.
    offset = bufmax + 1;
    test::Stopped s = test::CatchStop([] { CheckBuffer(); });
    EXPECT_TRUE(s.stopped);
    EXPECT_EQ(s.status, 1);
    EXPECT_NE(s.out.find("ERROR!: The EGA data buffer is too small!\nContact Zelvane for a full refund!\n"),
              std::string::npos)
        << s.out;
    // The speaker was switched on above to show that the fatal stop silences it.
    EXPECT_FALSE(pc::speakerOn);
    EXPECT_EQ(test::ReadWholeFile("TILE16.TMP"), "kept");

    // Exactly full is no overflow.
    offset = bufmax;
    CheckBuffer();
    EXPECT_EQ(offset, 0);
}

TEST_F(Store, FontsCannotBeFlushed) {
    for (grabtype t : {FONTTYPE, FONTMTYPE}) {
        type = t;
        // The offset must not be 0, because an empty buffer returns before the type is looked at.
        offset = 10;
        test::Stopped s = test::CatchStop([] { FlushData(); });
        EXPECT_TRUE(s.stopped);
        EXPECT_EQ(s.status, 1);
        EXPECT_NE(s.out.find("Tried to FLUSHDATA for a type not supported!"), std::string::npos) << s.out;
        EXPECT_FALSE(test::PathExists("FONT.TMP"));
        EXPECT_FALSE(test::PathExists("FONTM.TMP"));
    }
}

TEST_F(Store, BlocksWrittenAndReadAtOffsets) {
    Bytes big = Pattern(100000, 4);  // three pieces of 32768 and one of 1696
    SaveFile("BIG.BIN", big.data(), 100000, 0);
    EXPECT_EQ(FileBytes("BIG.BIN"), big);
    EXPECT_EQ(filelen("BIG.BIN"), 100000);

    Bytes whole(100000 + 16, 0xEE);
    // Size 0 asks for everything from the offset to the end. The return value is the length of the
    // file, not the number of bytes read, as the partial reads below show. The 16 extra bytes
    // catch a read that runs too far.
    EXPECT_EQ(LoadFile("BIG.BIN", whole.data(), 0, 0), 100000);
    EXPECT_TRUE(std::equal(big.begin(), big.end(), whole.begin()));
    EXPECT_EQ(whole[100000], 0xEE);

    Bytes part(70000, 0xEE);
    EXPECT_EQ(LoadFile("BIG.BIN", part.data(), 1000, 65536), 100000);
    EXPECT_TRUE(std::equal(big.begin() + 1000, big.begin() + 1000 + 65536, part.begin()));
    EXPECT_EQ(part[65536], 0xEE);

    // Past the end the read stops; the rest of the buffer stays as it was.
    Bytes tail(100, 0xEE);
    // Only 10 of the 100 bytes asked for exist from 99990 on, so tail[10] is the first one that
    // must be untouched.
    EXPECT_EQ(LoadFile("BIG.BIN", tail.data(), 99990, 100), 100000);
    EXPECT_TRUE(std::equal(big.begin() + 99990, big.end(), tail.begin()));
    EXPECT_EQ(tail[10], 0xEE);

    // A block into the existing file at an offset; offset 0 empties it first.
    const uint8_t mark[4] = {'!', 'Z', 'K', '!'};
    SaveFile("BIG.BIN", mark, 4, 50000);
    big[50000] = '!', big[50001] = 'Z', big[50002] = 'K', big[50003] = '!';
    EXPECT_EQ(FileBytes("BIG.BIN"), big);
    SaveFile("BIG.BIN", mark, 4, 0);
    EXPECT_EQ(test::ReadWholeFile("BIG.BIN"), "!ZK!");
}

// A missing input is no error: length 0 comes back whether the whole file or 8 bytes are asked
// for, and the buffer is left alone. A caller cannot tell it from an empty file by the result.
TEST_F(Store, MissingInputReadsAsLengthZero) {
    Bytes buf(8, 0xEE);
    EXPECT_EQ(LoadFile("NOSUCH.BIN", buf.data(), 0, 0), 0);
    EXPECT_EQ(LoadFile("NOSUCH.BIN", buf.data(), 0, 8), 0);
    EXPECT_EQ(buf, Bytes(8, 0xEE));
    EXPECT_EQ(filelen("NOSUCH.BIN"), 0);
    test::WriteWholeFile("EMPTY.BIN", "");
    EXPECT_EQ(LoadFile("EMPTY.BIN", buf.data(), 0, 0), 0);
    EXPECT_EQ(buf, Bytes(8, 0xEE));
}

TEST_F(Store, FileFailuresStopNamingTheFile) {
    test::WriteWholeFile("AFILE", "x");
    mkdir("AFOLDER", 0777);
    mkfifo("AFIFO", 0666);
    // Linux file systems commonly allow 255 bytes in a name, so 300 fails when the file is
    // created.
    const std::string longname(300, 'N');
    const uint8_t data[4] = {1, 2, 3, 4};
    uint8_t buf[8];
    struct Case {
        const char* what;
        std::function<void()> call;
        std::string message;
    } cases[] = {
        {"create through a regular file", [&] { SaveFile("AFILE/OUT.BIN", data, 4, 0); },
         "Couldn't create 'AFILE/OUT.BIN': Not a directory!"},
        {"create a name too long", [&] { SaveFile(longname.c_str(), data, 4, 0); },
         "Couldn't create '" + longname + "': File name too long!"},
        {"create over a folder", [&] { SaveFile("AFOLDER", data, 4, 0); },
         "Couldn't create 'AFOLDER': Is a directory!"},
        {"write at an offset into a missing file", [&] { SaveFile("GONE.BIN", data, 4, 100); },
         "Couldn't open 'GONE.BIN': No such file or directory!"},
        {"write to a full device",
         [&] {
             testfreespace = 1 << 20;  // whatever the file system of /dev reports
             SaveFile("/dev/full", data, 4, 0);
         },
         "Couldn't write '/dev/full': No space left on device!"},
        {"read a folder", [&] { LoadFile("AFOLDER", buf, 0, 0); }, "Couldn't open 'AFOLDER': Is a directory!"},
        {"length of a folder", [&] { filelen("AFOLDER"); }, "Couldn't open 'AFOLDER': Is a directory!"},
        // No writer ever comes: a wait would be for good.
        {"read a FIFO", [&] { LoadFile("AFIFO", buf, 0, 0); }, "Couldn't open 'AFIFO': it is no regular file!"},
        {"read from a negative offset", [&] { LoadFile("AFILE", buf, -5, 1); },
         "Couldn't seek in 'AFILE': Invalid argument!"},
        {"write at a negative offset", [&] { SaveFile("AFILE", data, 4, -5); },
         "Couldn't seek in 'AFILE': Invalid argument!"},
        {"read a negative size", [&] { LoadFile("AFILE", buf, 0, -1); }, "Couldn't read 'AFILE': Invalid argument!"},
    };
    for (const auto& c : cases) {
        test::Stopped s = test::CatchStop(c.call);
        // Put back after each case, so that the amount set for /dev/full does not carry over to
        // the next.
        testfreespace = -1;
        EXPECT_TRUE(s.stopped) << c.what;
        EXPECT_EQ(s.status, 1) << c.what;
        EXPECT_NE(s.out.find(c.message), std::string::npos) << c.what << ": " << s.out;
    }
    // A write at an offset never creates its file, and one at a negative offset neither empties
    // nor changes the existing one.
    EXPECT_FALSE(test::PathExists("GONE.BIN"));
    EXPECT_EQ(test::ReadWholeFile("AFILE"), "x");
}

TEST_F(Store, TemporaryFileThatCannotBeWrittenStopsTheFlush) {
    mkdir("TILE16.TMP", 0777);  // in the way of the temporary file
    Grab(Pattern(20, 1));
    test::Stopped s = test::CatchStop([] { FlushData(); });
    EXPECT_TRUE(s.stopped);
    // The text is matched from the file name on, which leaves open whether opening or creating it
    // was the step that failed.
    EXPECT_NE(s.out.find("'TILE16.TMP': Is a directory!"), std::string::npos) << s.out;
}

TEST_F(Store, NotEnoughDiskSpace) {
    const Bytes data = Pattern(100, 2);
    // One byte short stops and an exact fit of 100 passes. The space is checked before the file is
    // created, so a refused block leaves no empty file behind.
    testfreespace = 99;
    test::Stopped s = test::CatchStop([&] { SaveFile("OUT.BIN", data.data(), 100, 0); });
    EXPECT_TRUE(s.stopped);
    EXPECT_EQ(s.status, 1);
    EXPECT_NE(s.out.find("Not enough disk space!"), std::string::npos) << s.out;
    EXPECT_FALSE(test::PathExists("OUT.BIN")) << "nothing of the block is written";
    testfreespace = 100;
    SaveFile("OUT.BIN", data.data(), 100, 0);
    EXPECT_EQ(FileBytes("OUT.BIN"), data);
}

TEST_F(Store, DeleteTmpFilesRemovesTheElevenOnly) {
    // Only every second file is made, so a single call meets both present and absent ones.
    for (int i = 0; i < NUMKINDS; i += 2) test::WriteWholeFile(datakinds[i].tmpname, "old");
    test::WriteWholeFile("OTHER.TMP", "mine");
    test::WriteWholeFile("tile8.tmp", "mine");
    DeleteTmpFiles();
    for (const KindStruct& k : datakinds) EXPECT_FALSE(test::PathExists(k.tmpname)) << k.tmpname;
    EXPECT_TRUE(test::PathExists("OTHER.TMP"));
    EXPECT_TRUE(test::PathExists("tile8.tmp"));
    DeleteTmpFiles();  // nothing left to delete: no complaint
}

TEST_F(Store, InputsAreDosNamesTemporaryFilesAreExact) {
    mkdir("ART", 0777);
    test::WriteWholeFile("ART/Level1.Dat", "level data");
    uint8_t buf[16] = {};
    EXPECT_EQ(filelen("art\\LEVEL1.DAT"), 10);
    // Reading starts at 6 with size 0, so the four bytes "data" arrive while the result is still
    // the full length, 10. The fifth byte compared is a zero from the buffer's start value, which
    // shows that nothing more was written.
    EXPECT_EQ(LoadFile("art\\LEVEL1.DAT", buf, 6, 0), 10);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buf), 5), std::string("data\0", 5));

    // Our own files are never matched to a name of another case.
    test::WriteWholeFile("tile8.tmp", "not ours");
    // The same functions that matched art\LEVEL1.DAT regardless of case must not do so for a
    // temporary name; a match would give 8, the length of "not ours".
    EXPECT_EQ(filelen("TILE8.TMP"), 0);
    EXPECT_EQ(LoadFile("TILE8.TMP", buf, 0, 0), 0);
    type = TILE8TYPE;
    Grab(Pattern(5, 1));
    FlushData();
    EXPECT_EQ(FileBytes("TILE8.TMP"), Pattern(5, 1));
    EXPECT_EQ(test::ReadWholeFile("tile8.tmp"), "not ours");
}

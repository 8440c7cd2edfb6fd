// Chunks coded on several threads: the package, the console and every stop
// are those of a run on one thread.
#include "output_fixture.h"

#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>

#include "platform/textscreen.h"

namespace tilmak::outtest {
namespace {

using Parallel = OutputTest;

struct Outcome {
    Result r;
    std::vector<uint8_t> graph, head;
    std::vector<std::string> screen;   // the text screen's 25 rows
    bool operator==(const Outcome& o) const {
        return r.status == o.r.status && r.out == o.r.out && graph == o.graph && head == o.head &&
               screen == o.screen;
    }
};

void AddTiles(datakind k, size_t n, size_t sparseEvery, bool noise) {
    const uint16_t size = datakinds[k].graphlen[gmode];
    for (size_t i = 0; i < n; i++) {
        const bool sparse = i % sparseEvery == 0;
        Sparse[size_t(totalobjects) * k + i] = sparse;
        if (!sparse) OutputTest::AddTmp(k, noise ? Noise(size, uint32_t(i)) : Art(size, uint32_t(i)));
    }
    Data[k].num = uint16_t(n);
}

// More tiles than one batch takes, sparse ones among them, pictures of
// which some are read past the window, a sprite; fault, when given, spoils
// the project the way a test case asks.
Outcome RunWith(int threads, int32_t kb, void (*fault)() = nullptr) {
    OutputTest::Fresh();
    totalobjects = 10000;
    test::TakeStartTables();
    AddTiles(TILE16DATA, 9000, 37, false);
    AddTiles(TILE32DATA, 40, 1000, true);
    for (int i = 0; i < 12; i++) {
        uint16_t w = uint16_t(8 + i * 4), h = uint16_t(40 + i * 25);
        OutputTest::AddPic(PICDATA, w, h, Art(size_t(w) * h * 4, uint32_t(i)));
    }
    OutputTest::AddSprite(SprStruct{3, 10, 0, 0, 0, 0, 23, 9, 4}, Art(3 * 10 * 5, 9));
    if (fault) fault();
    threadCount = threads;
    xmsFreeKB = kb;
    Outcome o;
    o.r = OutputTest::Finish();
    o.graph = ReadAll("EGAGRAPH.ABC");
    o.head = ReadAll("EGAHEAD.ABC");
    for (int row = 0; row < 25; row++) o.screen.push_back(pc::TextRowString(row, 0, 79));
    return o;
}

TEST_F(Parallel, SameForEveryThreadCount) {
    for (int32_t kb : {0, 65535}) {
        Outcome one = RunWith(1, kb);
        ASSERT_EQ(one.r.status, 0) << one.r.out;
        ASSERT_GT(one.graph.size(), 9000u);
        for (int threads : {2, 7}) EXPECT_TRUE(RunWith(threads, kb) == one) << threads << " threads, --xms=" << kb;
    }
}

// The signals a thread of this process blocks, from its SigBlk line.
uint64_t BlockedSignals(const std::string& task) {
    std::ifstream in("/proc/self/task/" + task + "/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind("SigBlk:", 0) == 0) return std::stoull(line.substr(7), nullptr, 16);
    return 0;
}

// The coding threads outlive the run; a stop signal must still come to the
// main thread only, which blocks them around the package renames.
TEST_F(Parallel, CodingThreadsNeverTakeAStopSignal) {
    ASSERT_EQ(RunWith(4, 0).r.status, 0);
    const std::string self = std::to_string(::gettid());
    int helpers = 0;
    for (const auto& e : std::filesystem::directory_iterator("/proc/self/task")) {
        const std::string task = e.path().filename().string();
        if (task == self) continue;
        helpers++;
        const uint64_t blocked = BlockedSignals(task);
        for (int sig : {SIGINT, SIGTERM, SIGHUP}) EXPECT_TRUE(blocked >> (sig - 1) & 1) << "thread " << task << " signal " << sig;
    }
    EXPECT_GE(helpers, 3);
}

// The tile whose bytes pass the first cut bytes of TILE16.TMP.
int TileAtByte(int32_t byte) {
    int32_t end = 0;
    for (int i = 0;; i++) {
        if (i % 37 == 0) continue;   // sparse
        end += 128;
        if (end > byte) return i;
    }
}

// The counter the kind's line shows: the number after "Compressing...".
std::string Counter(const Outcome& o, const char* plural) {
    for (const std::string& row : o.screen) {
        if (row.rfind(plural, 0) != 0) continue;
        size_t at = row.find("Compressing...");
        if (at == std::string::npos) return "";
        at += 14;
        size_t end = at;
        while (end < row.size() && std::isdigit(static_cast<unsigned char>(row[end]))) end++;
        return row.substr(at, end - at);
    }
    return "";
}

// A stop inside a batch comes at the same chunk with the same screen: the
// chunks before it written, the counter at it.
TEST_F(Parallel, StopsComeWhereOneThreadHasThem) {
    struct Case {
        const char* what;
        void (*fault)();
        const char* message;
        const char* plural;
        int counter;   // the item that stops the run, from 1
    } cases[] = {
        {"a tile file cut short", [] { std::filesystem::resize_file("TILE16.TMP", 128 * 6000 + 17); },
         "The temporary file 'TILE16.TMP' has lost the items grabbed into it!", "TILE16s", TileAtByte(128 * 6000 + 17) + 1},
        {"a picture too small to munge",
         [] {
             munge = 1;
             PicTable[7].height = uint16_t(PicTable[7].height * 5);
         },
         "PIC is smaller than the size in its table; it can't be munged!", "PICs", 8},
        {"a picture too narrow to munge",
         [] {
             munge = 1;
             PicTable[7].width = uint16_t(PicTable[7].width - 1);
         },
         "VL_MungePic: Not divisable by 4!", "PICs", 8},
    };
    for (const Case& c : cases) {
        for (int32_t kb : {0, 65535}) {
            Outcome one = RunWith(1, kb, c.fault);
            ASSERT_EQ(one.r.status, 1) << c.what;
            EXPECT_NE(one.r.out.find(c.message), std::string::npos) << c.what << ": " << one.r.out;
            EXPECT_EQ(Counter(one, c.plural), std::to_string(c.counter)) << c.what;
            Outcome seven = RunWith(7, kb, c.fault);
            EXPECT_TRUE(seven == one) << c.what << ", --xms=" << kb << "\n" << seven.r.out << "\n---\n" << one.r.out;
        }
    }
}

// A chunk fits the output buffer exactly when its coded bound does, with
// its prefix and the coder's 4 bytes, whether or not the bound is worked out.
TEST_F(Parallel, OutputBufferLimitIsTheCodedBound) {
    const std::vector<uint8_t> pic = Noise(990, 4);
    auto arrange = [&] {
        OutputTest::Fresh();
        // Zeros everywhere else give the picture's bytes long codes.
        OutputTest::AddExtern("ZERO.BIN", std::vector<uint8_t>(60000, 0));
        OutputTest::AddPic(PICDATA, 1, 1, pic);
    };
    arrange();
    uint32_t bound = 0;
    ASSERT_EQ(Run([&] {
                  SetupFinish();
                  CreateOffsets();
                  bound = CodedBound(pic.data(), uint32_t(pic.size()));
              }).status,
              -1);
    ASSERT_GT(bound, pic.size());
    for (int threads : {1, 7}) {
        for (int over : {0, 1}) {   // bytes the buffer is short of
            arrange();
            threadCount = threads;
            databuffer.assign(4 + bound + 4 - over, 0);
            Result r = Finish();
            const bool stopped = r.out.find("PIC is too big for the output buffer (compression)!") != std::string::npos;
            EXPECT_EQ(stopped, over == 1) << threads << " threads, " << over << " over\n" << r.out;
        }
    }
}

}  // namespace
}  // namespace tilmak::outtest

// Whatever ends the output stage early, its own stop, a stop signal or an
// exception it does not expect, leaves the older package as it was and none
// of the run's temporary files. Allocations are made to fail by replacing the
// global operator new of this test program.
#include "output_fixture.h"

#include <signal.h>

#include <cstdlib>
#include <new>

#include "driver/startup.h"
#include "platform/keyboard.h"
#include "platform/signals.h"
#include "support/ilbm_writer.h"

// Memory from this operator new goes back through this operator delete.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

namespace {

long failIn = 0;         // the allocation that many from now fails; 0: none
size_t failSize = 0;     // the next allocation of this many bytes fails; 0: none

// Armed for one piece of the program only; tells whether the failure came.
struct FailWhile {
    FailWhile(long in, size_t size) {
        failIn = in;
        failSize = size;
    }
    ~FailWhile() {
        came = failIn == 0 && failSize == 0;
        failIn = 0;
        failSize = 0;
    }
    static inline bool came = false;
};

}  // namespace

void* operator new(std::size_t n) {
    bool fail = (failIn > 0 && --failIn == 0) || (failSize != 0 && n == failSize);
    if (fail) {
        failIn = 0;
        failSize = 0;
        throw std::bad_alloc();
    }
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace tilmak::outtest {
namespace {

const char* const kPackage[] = {"EGAGRAPH.ABC", "EGAHEAD.ABC", "EGADICT.ABC",  "GFXINFOE.ABC",
                                "GFXE_ABC.H",   "GFXE_ABC.EQU", "ABCEHEAD.OBJ", "ABCEDICT.OBJ"};

// Tiles and a picture of one page: both phases write files.
const char kScript[] = "BEGIN ABC\r\nSTART TILE16\r\nLOAD A\r\nGRAB\r\nSTART PIC\r\nLOAD A\r\n"
                       "GRAB 0,0,4,4,HOUSE\r\nEND\r\n";

class Cleanup : public OutputTest {
protected:
    // An older package in the folder, object modules included.
    static void OlderPackage() {
        Fresh();
        for (const char* n : kPackage) WriteAll(n, std::vector<uint8_t>(n, n + 4));
        genobj = 1;
    }
    // And a run with something of every kind of section to write.
    static void Arrange() {
        OlderPackage();
        AddPic(8, 2, 2, Art(16, 1));
        AddSprite(SprStruct{1, 2, 0, 0, 0, 0, 7, 1, 4}, Art(20, 2));
        AddTiles(4, {0, 1, 0}, 3);
        AddExtern("A.BIN", Art(50, 4));
    }
    static void ExpectOlderPackageAlone(const std::string& what) {
        for (const char* n : kPackage) EXPECT_EQ(ReadAll(n), std::vector<uint8_t>(n, n + 4)) << n << ", " << what;
        for (const auto& e : std::filesystem::directory_iterator("."))
            EXPECT_TRUE(e.path().extension() != ".TMP" && e.path().extension() != ".tilmak-new" &&
                        e.path().filename() != "TILMAK.LCK")
                << e.path() << " left, " << what;
    }
};

// Every allocation of the stage fails in turn: each ends as a stop with a
// message or as the exception itself, and leaves nothing of the run.
TEST_F(Cleanup, AnAllocationFailingAnywhere) {
    int exceptions = 0, stops = 0;
    for (long k = 1;; k++) {
        Arrange();
        bool badAlloc = false;
        Result r = Run([&] {
            try {
                FailWhile armed(k, 0);
                FinishUp();
            } catch (const std::bad_alloc&) {
                badAlloc = true;
            }
        });
        if (!FailWhile::came) {
            EXPECT_EQ(r.status, 0) << r.out;   // no allocation left to fail: the whole package
            break;
        }
        std::string what = "allocation " + std::to_string(k);
        EXPECT_TRUE(badAlloc || r.status == 1) << what;
        ExpectOlderPackageAlone(what);
        exceptions += badAlloc;
        stops += r.status == 1;
        if (HasFailure()) break;
    }
    EXPECT_GT(exceptions, 0);
    EXPECT_GT(stops, 0);
}

// A whole run with an allocation failing anywhere, in the grab phase too:
// whether it ends in the program's own stop or in the exception, no .TMP
// file and no part of a new package stays behind.
TEST_F(Cleanup, AnAllocationFailingAnywhereInARun) {
    auto arrange = [] {
        OlderPackage();
        ResetAll();
        test::Picture page = test::MakePicture(320, 200, 0);
        for (int i = 0; i < 320 * 200; i++) page.pixels[size_t(i)] = uint8_t((i / 7) % 16);
        test::WriteFile("AE.LBM", test::MakeILBM(page));
        WriteAll("T.SCR", std::vector<uint8_t>(kScript, kScript + sizeof kScript - 1));
    };
    // On one thread: the allocations are counted in the order they come,
    // and a helper thread's failing one would only fall back to the main thread.
    auto run = [] {
        std::string a0 = "tilmak", a1 = "-E", a2 = "-OFF", a3 = "-OBJ", a4 = "--threads=1", a5 = "T.SCR";
        char* argv[] = {a0.data(), a1.data(), a2.data(), a3.data(), a4.data(), a5.data(), nullptr};
        return TilmakMain(6, argv);
    };
    // How many allocations a whole run makes (the first run also makes the
    // ones done once per process, so a second is counted), then a spread of
    // them failing, up to the run that no longer reaches its failure.
    long total = 0;
    for (int i = 0; i < 2; i++) {
        arrange();
        ::testing::internal::CaptureStdout();
        {
            FailWhile armed(1L << 40, 0);
            EXPECT_EQ(run(), 0);
            total = (1L << 40) - failIn;
        }
        ::testing::internal::GetCapturedStdout();
    }
    ASSERT_GT(total, 100);
    for (long k = 1;; k += 1 + total / 150) {
        arrange();
        ::testing::internal::CaptureStdout();
        int status;
        {
            FailWhile armed(k, 0);
            status = run();
        }
        std::string out = ::testing::internal::GetCapturedStdout();
        std::string what = "allocation " + std::to_string(k) + " of " + std::to_string(total);
        if (!FailWhile::came) {
            EXPECT_EQ(status, 0) << what << out;
            EXPECT_GE(k, total) << what;
            break;
        }
        EXPECT_EQ(status, 1) << what << out;
        for (const auto& e : std::filesystem::directory_iterator("."))
            EXPECT_TRUE(e.path().extension() != ".TMP" && e.path().extension() != ".tilmak-new")
                << e.path() << " left, " << what;
        if (HasFailure()) break;
    }
}

// The offset table of either width that cannot be had is a stop of its own.
TEST_F(Cleanup, OffsetTableThatCannotBeHad) {
    for (int four = 0; four < 2; four++) {
        OlderPackage();
        Do4offs = int16_t(four);
        // A size no other allocation of the stage has: 1001 entries.
        totalobjects = 2000;
        Sparse.assign(size_t(totalobjects) * 8, 0);
        AddTiles(6, std::vector<int>(1000, 1));
        bool escaped = false;
        Result r = Run([&] {
            try {
                FailWhile armed(0, 1001 * (four ? 4 : 3));
                FinishUp();
            } catch (const std::bad_alloc&) {
                escaped = true;
            }
        });
        EXPECT_TRUE(FailWhile::came);
        EXPECT_FALSE(escaped) << (four ? "4-byte" : "3-byte");
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.out.find(four ? "Not enough memory to create 4-byte OFFSETS!"
                                  : "Not enough memory to create 3-byte OFFSETS!"),
                  std::string::npos)
            << r.out;
        ExpectOlderPackageAlone(four ? "4-byte" : "3-byte");
    }
}

// A stop signal stops the stage at its next chunk, also in the sections
// that do not look at the keyboard, and after the last chunk before the
// files are put in place.
TEST_F(Cleanup, AStopSignal) {
    struct Case {
        const char* what;
        void (*arrange)();
    } cases[] = {
        {"SPRITE", [] { OutputTest::AddSprite(SprStruct{}, Art(100, 1)); }},
        {"TILE8 set", [] { OutputTest::AddTiles(2, {0, 0}); }},
        {"EXTERN", [] { OutputTest::AddExtern("A.BIN", {1, 2}); }},
        {"nothing grabbed", [] {}},
    };
    for (const Case& c : cases) {
        OlderPackage();
        c.arrange();
        pc::stopSignal = SIGTERM;
        Result r = Finish();
        pc::stopSignal = 0;
        EXPECT_EQ(r.status, 1) << c.what;
        EXPECT_NE(r.out.find("Aborted!"), std::string::npos) << c.what << r.out;
        ExpectOlderPackageAlone(c.what);
    }
}

}  // namespace
}  // namespace tilmak::outtest

// Names in the folder that are links or special files. A run never writes
// through a link it finds under a name it creates (the lock file, the .TMP
// files, the package's temporaries, those of --summary and --depfile), and a
// device or a FIFO given as --summary or --depfile is written in place: never
// replaced by a file, never removed.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "support/ilbm_writer.h"
#include "support/run_tilmak.h"
#include "support/tilmak_process.h"

namespace tilmak::test {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Pause 1 ends the PIC section; TILE16.TMP and the package come after it.
const std::string kScript = "BEGIN LNK\r\nSTART PIC\r\nLOAD ART\r\nGRAB 0,0,8,8,ONE\r\nSTART TILE16\r\n"
                            "LOAD ART\r\nGRAB 4\r\nEND\r\n";
const std::vector<std::string> kArgs = {"-E", "-OBJ", "--no-window", "T.SCR"};
const std::vector<std::string> kPackage = {"EGAGRAPH.LNK", "EGAHEAD.LNK", "EGADICT.LNK", "GFXINFOE.LNK",
                                           "GFXE_LNK.H",   "GFXE_LNK.EQU", "LNKEHEAD.OBJ", "LNKEDICT.OBJ"};

void Project(const TempDir& dir) {
    Picture p = MakePicture(320, 200);
    for (size_t i = 0; i < p.pixels.size(); i++) p.pixels[i] = uint8_t((i * 7 + i / 320) % 16);
    dir.Write("ARTE.LBM", MakeILBM(p));
    dir.Write("T.SCR", kScript);
}

bool IsLink(const std::string& path) { return fs::is_symlink(fs::symlink_status(path)); }

// The package's bytes, the time line of the header sources left out.
std::string Package(const TempDir& dir) {
    std::string all;
    for (const std::string& n : kPackage) {
        std::string s = dir.ReadText(n);
        size_t at = s.find("TILMAK-ed on ");
        if (at != std::string::npos) s.erase(at, s.find('\n', at) - at);
        all += n + ":" + std::to_string(s.size()) + ":" + s;
    }
    return all;
}

bool AtItsFirstPause(TilmakProcess& run) {
    auto deadline = Clock::now() + std::chrono::seconds(120);
    while (!run.Ended() && !run.WaitingForKey() && Clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    return run.WaitingForKey();
}

TEST(Links, PlantedUnderTheNamesARunCreatesAreReplacedNotWrittenThrough) {
    TempDir clean, dir, elsewhere;
    Project(clean);
    Project(dir);
    ASSERT_EQ(RunTilmak(clean.path(), kArgs, "  ").status, 0);

    // Links put down while the run waits at its first pause, under every
    // name it creates after it, to files outside the folder and to none.
    TilmakProcess run(dir.path(), kArgs);
    ASSERT_TRUE(AtItsFirstPause(run)) << run.Out();
    std::vector<std::string> planted = {"TILE16.TMP"};
    for (const std::string& n : kPackage) planted.push_back(n + ".tilmak-new");
    for (size_t i = 0; i < planted.size(); i++) {
        const std::string target = elsewhere / ("target" + std::to_string(i));
        if (i % 2 == 0) elsewhere.Write("target" + std::to_string(i), "precious");
        fs::create_symlink(target, dir / planted[i]);
    }
    run.CloseInput();
    ASSERT_EQ(run.Wait(120), 0) << run.Out() << run.Err();

    EXPECT_EQ(Package(dir), Package(clean));
    for (size_t i = 0; i < planted.size(); i++) {
        const std::string name = "target" + std::to_string(i);
        SCOPED_TRACE(planted[i]);
        if (i % 2 == 0)
            EXPECT_EQ(elsewhere.ReadText(name), "precious");
        else
            EXPECT_FALSE(elsewhere.Exists(name)) << "created through the link";
        EXPECT_FALSE(dir.Exists(planted[i]));
    }
}

TEST(Links, ALockFileThatIsALinkStopsTheRunAndIsNotFollowed) {
    for (bool dangling : {false, true}) {
        SCOPED_TRACE(dangling ? "to no file" : "to a file");
        TempDir dir, elsewhere;
        Project(dir);
        if (!dangling) elsewhere.Write("victim", "precious");
        fs::create_symlink(elsewhere / "victim", dir / "TILMAK.LCK");
        RunResult r = RunTilmak(dir.path(), kArgs, "  ");
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(LastLine(r.out).find("TILMAK.LCK is a symbolic link"), std::string::npos) << r.out;
        if (dangling)
            EXPECT_FALSE(elsewhere.Exists("victim"));
        else
            EXPECT_EQ(elsewhere.ReadText("victim"), "precious");
        EXPECT_TRUE(IsLink(dir / "TILMAK.LCK"));
        EXPECT_FALSE(dir.Exists("EGAHEAD.LNK"));
    }
}

TEST(Links, TheTemporariesOfTheSummaryAndDepfileAreNotFollowed) {
    TempDir dir, elsewhere;
    Project(dir);
    elsewhere.Write("s", "precious s");
    elsewhere.Write("d", "precious d");
    std::vector<std::string> args = kArgs;
    args.insert(args.begin(), {"--summary=S.JSON", "--depfile=T.D"});
    // Put down after the start, which clears what earlier runs left.
    TilmakProcess run(dir.path(), args);
    ASSERT_TRUE(AtItsFirstPause(run)) << run.Out();
    fs::create_symlink(elsewhere / "s", dir / "S.JSON.tilmak-new");
    fs::create_symlink(elsewhere / "d", dir / "T.D.tilmak-new");
    run.CloseInput();
    ASSERT_EQ(run.Wait(120), 0) << run.Out() << run.Err();
    EXPECT_EQ(elsewhere.ReadText("s"), "precious s");
    EXPECT_EQ(elsewhere.ReadText("d"), "precious d");
    EXPECT_NE(dir.ReadText("S.JSON").find("\"result\": \"ok\""), std::string::npos);
    EXPECT_NE(dir.ReadText("T.D").find("EGAGRAPH.LNK"), std::string::npos);
    EXPECT_FALSE(IsLink(dir / "S.JSON") || IsLink(dir / "T.D"));
}

// A character device of the folder's own: the null device, made where the
// test may (root); none else.
bool MakeNullDevice(const std::string& path) {
    return ::mknod(path.c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0;
}

TEST(SpecialFiles, ADeviceAsSummaryOrDepfileIsWrittenInPlaceAndKept) {
    TempDir dir;
    Project(dir);
    if (!MakeNullDevice(dir / "null.d") || !MakeNullDevice(dir / "null.json"))
        GTEST_SKIP() << "no device nodes can be made here (not root)";
    // Some folders forbid using the devices in them (nodev).
    if (int fd = ::open((dir / "null.d").c_str(), O_WRONLY); fd >= 0)
        ::close(fd);
    else
        GTEST_SKIP() << "the devices of this folder can't be opened";
    std::vector<std::string> args = kArgs;
    args.insert(args.begin(), {"--summary=null.json", "--depfile=null.d"});
    for (const char* input : {"  ", "\x1b"}) {   // a complete run, then one stopped with Esc
        SCOPED_TRACE(input[0] == ' ' ? "complete" : "stopped");
        RunResult r = RunTilmak(dir.path(), args, input);
        EXPECT_EQ(r.status, input[0] == ' ' ? 0 : 1) << r.out << r.err;
        EXPECT_EQ(r.err.find("warning"), std::string::npos) << r.err;
        for (const char* n : {"null.d", "null.json"}) {
            EXPECT_TRUE(fs::is_character_file(fs::symlink_status(dir / n))) << n << " replaced or removed";
            EXPECT_FALSE(dir.Exists(std::string(n) + ".tilmak-new")) << n;
        }
    }
}

TEST(SpecialFiles, AFifoAsSummaryIsWrittenToItsReaderAndStaysAFifo) {
    TempDir dir;
    Project(dir);
    const std::string fifo = dir / "s.fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0666), 0);
    // The reader is there before the run; a writer of the test's own keeps
    // the FIFO from reading as ended until the run is over.
    const int in = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    const int keep = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
    ASSERT_GE(in, 0);
    ASSERT_GE(keep, 0);
    std::vector<std::string> args = kArgs;
    args.insert(args.begin(), "--summary=s.fifo");
    RunResult r = RunTilmak(dir.path(), args, "  ");
    ::close(keep);
    std::string read;
    char buf[4096];
    for (ssize_t n; (n = ::read(in, buf, sizeof buf)) > 0;) read.append(buf, size_t(n));
    ::close(in);
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_NE(read.find("\"result\": \"ok\""), std::string::npos) << read << r.err;
    EXPECT_TRUE(fs::is_fifo(fs::symlink_status(fifo)));
    EXPECT_FALSE(dir.Exists("s.fifo.tilmak-new"));
}

// Nobody reading: a warning, no wait.
TEST(SpecialFiles, AFifoWithoutAReaderIsAWarningNotAWait) {
    TempDir dir;
    Project(dir);
    ASSERT_EQ(::mkfifo((dir / "s.fifo").c_str(), 0666), 0);
    std::vector<std::string> args = kArgs;
    args.insert(args.begin(), "--summary=s.fifo");
    RunResult r = RunTilmak(dir.path(), args, "  ", 120);
    EXPECT_FALSE(r.timedOut);
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_NE(r.err.find("warning"), std::string::npos) << r.err;
    EXPECT_TRUE(fs::is_fifo(fs::symlink_status(dir / "s.fifo")));
}

}  // namespace
}  // namespace tilmak::test

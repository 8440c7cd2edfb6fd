// Runs cut short from outside, and runs that meet in one folder. A kill at
// any moment leaves the whole older package or the whole new one, never a
// mix, and what a killed run leaves is gone once the next run has started;
// SIGINT, SIGTERM and SIGHUP stop a run as Esc does. Of two runs in one
// folder one makes the package and the other stops at once.
#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <random>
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

// A package: its files by name. The time line of the header sources is
// masked, as it changes from run to run.
using Files = std::map<std::string, std::vector<uint8_t>>;

std::vector<uint8_t> Masked(std::vector<uint8_t> bytes) {
    const std::string mark = "TILMAK-ed on ";
    std::string s(bytes.begin(), bytes.end());
    for (size_t at = s.find(mark); at != std::string::npos; at = s.find(mark, at + 1))
        for (size_t i = at + mark.size(); i < s.size() && s[i] != '\r' && s[i] != '\n'; i++) bytes[i] = '#';
    return bytes;
}

Files PackageIn(const TempDir& dir, const std::vector<std::string>& names) {
    Files f;
    for (const std::string& n : names)
        if (dir.Exists(n)) f[n] = Masked(dir.Read(n));
    return f;
}

// The names of the files that differ between two packages.
std::string Differ(const Files& a, const Files& b) {
    std::string s;
    for (const auto& [name, bytes] : a) {
        auto other = b.find(name);
        if (other == b.end() || other->second != bytes) s += name + " ";
    }
    for (const auto& [name, bytes] : b)
        if (!a.count(name)) s += name + " ";
    return s;
}

// What runs leave in a folder while they work: the .TMP files, the
// temporary package files and the lock file.
std::vector<std::string> Leftovers(const TempDir& dir) {
    std::vector<std::string> left;
    for (const std::string& n : dir.Files())
        if (fs::path(n).extension() == ".TMP" || fs::path(n).extension() == ".tilmak-new" || n == "TILMAK.LCK")
            left.push_back(n);
    return left;
}

bool TemporariesIn(const TempDir& dir) {
    for (const std::string& n : dir.Files())
        if (fs::path(n).extension() == ".tilmak-new") return true;
    return false;
}

std::string Joined(const std::vector<std::string>& names) {
    std::string s;
    for (const std::string& n : names) s += n + " ";
    return s;
}

// Longer than any wait for a run could take, however busy the machine.
constexpr auto kBound = std::chrono::seconds(120);

void WaitUntil(TilmakProcess& run, bool (*ready)(TilmakProcess&, const TempDir&), const TempDir& dir) {
    auto deadline = Clock::now() + kBound;
    while (!run.Ended() && !ready(run, dir) && Clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::microseconds(100));
}

bool AtAPause(TilmakProcess& run, const TempDir&) { return run.WaitingForKey(); }

// ------------------------------------------------------------ fixtures

std::vector<uint8_t> Screen(uint32_t seed) { return NoiseScreen(seed); }

// Pause 1 ends the PIC section, PIC.TMP written; pause 2 ends the TILE16 one.
const std::string kPausing = "BEGIN INT\r\nSTART PIC\r\nLOAD ART\r\nGRAB 0,0,8,8,ONE\r\nSTART TILE16\r\n"
                             "LOAD ART\r\nGRAB 4\r\nEND\r\n";
const std::vector<std::string> kPausingArgs = {"-E", "-OBJ", "--no-window", "T.SCR"};
const std::vector<std::string> kPausingPackage = {"EGAGRAPH.INT", "EGAHEAD.INT", "EGADICT.INT", "GFXINFOE.INT",
                                                  "GFXE_INT.H",   "GFXE_INT.EQU", "INTEHEAD.OBJ", "INTEDICT.OBJ"};

void PausingProject(const TempDir& dir) {
    dir.Write("ARTE.LBM", Screen(5));
    dir.Write("T.SCR", kPausing);
}

// ------------------------------------------------------- killed at random

const std::vector<std::string> kBulk = {"EGAGRAPH.BLK", "EGAHEAD.BLK",  "EGADICT.BLK",  "GFXINFOE.BLK",
                                        "GFXE_BLK.H",   "GFXE_BLK.EQU", "BLKEHEAD.OBJ", "BLKEDICT.OBJ"};
const std::vector<std::string> kBulkArgs = {"-E", "-OFF", "-OBJ", "-PICS=100", "BULK.SCR"};

void Generate(const TempDir& dir, int pics, int tiles16, int tiles32) {
    std::string cmd = std::string("'") + DEMOGEN_EXE + "' --bulk '" + dir.path() + "' E " + std::to_string(pics) +
                      " " + std::to_string(tiles16) + " " + std::to_string(tiles32);
    ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
}

bool GraphicsStaged(TilmakProcess&, const TempDir& dir) { return dir.Exists("EGAGRAPH.BLK.tilmak-new"); }

TEST(KilledRun, LeavesTheOlderPackageOrTheNewOne) {
    // The older package: a smaller project under the same names, every file
    // of it different from the new one's.
    TempDir older, dir;
    Generate(older, 10, 6, 3);
    ASSERT_EQ(RunTilmak(older.path(), kBulkArgs).status, 0);
    Files before;
    for (const std::string& n : kBulk) before[n] = older.Read(n);
    const Files oldPackage = PackageIn(older, kBulk);

    // The new package, and how long a run and its output stage take.
    Generate(dir, 40, 16, 8);
    auto t0 = Clock::now();
    Clock::duration toOutput{}, whole{};
    {
        TilmakProcess clean(dir.path(), kBulkArgs);
        clean.CloseInput();
        WaitUntil(clean, GraphicsStaged, dir);
        toOutput = Clock::now() - t0;
        ASSERT_EQ(clean.Wait(), 0) << clean.Out();
        whole = Clock::now() - t0;
    }
    const Files newPackage = PackageIn(dir, kBulk);
    ASSERT_EQ(newPackage.size(), kBulk.size());
    for (const std::string& n : kBulk) ASSERT_NE(oldPackage.at(n), newPackage.at(n)) << n;

    // One run stopped by sig after a wait of `after`, counted from its start
    // or, whileWriting, from the moment the graphics file is being written.
    int killedWhileWriting = 0;
    auto stopOne = [&](int sig, bool whileWriting, Clock::duration after) {
        for (const auto& [name, bytes] : before) dir.Write(name, bytes);

        TilmakProcess run(dir.path(), kBulkArgs);
        run.CloseInput();
        if (whileWriting) WaitUntil(run, GraphicsStaged, dir);
        std::this_thread::sleep_for(after);
        run.Signal(sig);
        int status = run.Wait();

        if (status == -1) {
            // Killed, or the signal came before the program could catch it.
            EXPECT_EQ(run.signal(), sig);
            if (TemporariesIn(dir)) killedWhileWriting++;
        } else {
            // Stopped as Esc stops it, or done before the signal came.
            EXPECT_TRUE(status == 0 || status == 1) << status;
            Files now = PackageIn(dir, kBulk);
            if (status == 1) {
                EXPECT_NE(sig, SIGKILL);
                EXPECT_EQ(now, oldPackage) << Differ(now, oldPackage);
                std::string last = LastLine(run.Out());
                EXPECT_TRUE(last == "TILMAK ABORTED!" || last == "Aborted!") << last;
            } else {
                EXPECT_EQ(now, newPackage) << Differ(now, newPackage);
            }
            EXPECT_TRUE(Leftovers(dir).empty()) << Joined(Leftovers(dir));
        }

        // The next run, as soon as it starts, clears what was left.
        EXPECT_EQ(RunTilmak(dir.path(), {}).status, 1);
        Files now = PackageIn(dir, kBulk);
        EXPECT_TRUE(now == oldPackage || now == newPackage)
            << "differs from the older package in " << Differ(now, oldPackage) << "and from the new one in "
            << Differ(now, newPackage);
        EXPECT_TRUE(Leftovers(dir).empty()) << Joined(Leftovers(dir));
    };

    // Half the runs are stopped at any moment of the run, half while the
    // package is written; each of the three signals as often.
    std::mt19937 rng(20240501);
    const int signals[3] = {SIGKILL, SIGTERM, SIGINT};
    for (int i = 0; i < 36; i++) {
        const int sig = signals[i % 3];
        const bool whileWriting = i % 2 == 1;
        SCOPED_TRACE("run " + std::to_string(i) + ", signal " + std::to_string(sig) +
                     (whileWriting ? ", while writing" : ""));
        auto span = whileWriting ? whole - toOutput : whole + whole / 10;
        stopOne(sig, whileWriting,
                std::chrono::duration_cast<Clock::duration>(std::uniform_real_distribution<double>(0, 1)(rng) * span));
    }
    // The package is written in a few milliseconds, which a busy machine can
    // let this test sleep through: more kills the moment it is seen, until
    // one comes while it is written.
    int extra = 0;
    for (; killedWhileWriting == 0 && extra < 500 && !HasFailure(); extra++) {
        SCOPED_TRACE("extra run " + std::to_string(extra) + ", killed while writing");
        stopOne(SIGKILL, true, Clock::duration::zero());
    }
    std::printf("%d runs killed while the package was written, %d extra runs\n", killedWhileWriting, extra);
    EXPECT_GT(killedWhileWriting, 0) << "no kill came while the package was written";
}

// ---------------------------------------------------- signals at a pause

TEST(StopSignal, AtAPauseStopsAsEscDoes) {
    for (int sig : {SIGINT, SIGTERM, SIGHUP}) {
        SCOPED_TRACE(sig);
        TempDir dir;
        PausingProject(dir);
        for (const std::string& n : kPausingPackage) dir.Write(n, "old " + n);
        TilmakProcess run(dir.path(), kPausingArgs);
        WaitUntil(run, AtAPause, dir);
        ASSERT_TRUE(dir.Exists("PIC.TMP"));
        // The input stays open: the wait must end by the signal alone.
        run.Signal(sig);
        EXPECT_EQ(run.Wait(), 1);
        EXPECT_EQ(LastLine(run.Out()), "TILMAK ABORTED!");
        EXPECT_TRUE(Leftovers(dir).empty()) << Joined(Leftovers(dir));
        for (const std::string& n : kPausingPackage) EXPECT_EQ(dir.ReadText(n), "old " + n);
    }
}

// ------------------------------------------------- two runs in one folder

TEST(TwoRunsInOneFolder, OneMakesThePackageTheOthersStopAtOnce) {
    TempDir clean, dir;
    PausingProject(clean);
    PausingProject(dir);
    ASSERT_EQ(RunTilmak(clean.path(), kPausingArgs, "  ").status, 0);

    // Started together; the one that takes the folder waits at its first
    // pause (its input stays open), the other stops.
    TilmakProcess a(dir.path(), kPausingArgs), b(dir.path(), kPausingArgs);
    auto deadline = Clock::now() + kBound;
    while (!a.Ended() && !b.Ended() && Clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    ASSERT_TRUE(a.Ended() != b.Ended()) << "exactly one of them stops";
    TilmakProcess& loser = a.Ended() ? a : b;
    TilmakProcess& winner = a.Ended() ? b : a;
    const std::string busy =
        "Another TILMAK run is working in the folder '" + fs::canonical(dir.path()).string() + "'! Wait for it to end.";
    EXPECT_EQ(loser.Wait(), 1);
    EXPECT_EQ(LastLine(loser.Out()), busy);

    // A third run started while the first waits with its .TMP file deletes
    // nothing of it.
    WaitUntil(winner, AtAPause, dir);
    ASSERT_FALSE(winner.Ended()) << winner.Out();
    const std::vector<uint8_t> grabbed = dir.Read("PIC.TMP");
    ASSERT_FALSE(grabbed.empty());
    RunResult third = RunTilmak(dir.path(), kPausingArgs);
    EXPECT_EQ(third.status, 1);
    EXPECT_EQ(LastLine(third.out), busy);
    EXPECT_EQ(dir.Read("PIC.TMP"), grabbed);

    winner.CloseInput();
    EXPECT_EQ(winner.Wait(), 0) << winner.Out();
    Files made = PackageIn(dir, kPausingPackage), want = PackageIn(clean, kPausingPackage);
    EXPECT_EQ(made.size(), kPausingPackage.size());
    EXPECT_EQ(made, want) << Differ(made, want);
    EXPECT_TRUE(Leftovers(dir).empty()) << Joined(Leftovers(dir));
}

// -------------------------------------------- a commit cut short by a kill

// The renames of a commit, listed in the lock file before the first one,
// are finished by the next run; a list cut short while it was written means
// no rename had begun.
TEST(CommitCutShort, IsFinishedByTheNextStart) {
    const std::vector<std::string> names = {"EGAGRAPH.CUT", "EGADICT.CUT", "GFXINFOE.CUT", "EGAHEAD.CUT"};
    std::string list = "TILMAK COMMIT\n";
    for (const std::string& n : names) list += n + "\n";
    struct Case {
        size_t renamed;   // of the names, in order, before the kill
        bool listEnded;
    };
    std::vector<Case> cases;
    for (size_t k = 0; k <= names.size(); k++) cases.push_back({k, true});
    cases.push_back({0, false});
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.renamed) + (c.listEnded ? "" : ", list cut short"));
        TempDir dir;
        for (size_t i = 0; i < names.size(); i++) {
            dir.Write(names[i], "old " + names[i]);
            if (i < c.renamed) dir.Write(names[i], "new " + names[i]);
            else dir.Write(names[i] + ".tilmak-new", "new " + names[i]);
        }
        dir.Write("TILMAK.LCK", c.listEnded ? list + "END\n" : list);
        EXPECT_EQ(RunTilmak(dir.path(), {}).status, 1);
        for (const std::string& n : names) EXPECT_EQ(dir.ReadText(n), (c.listEnded ? "new " : "old ") + n);
        EXPECT_TRUE(Leftovers(dir).empty()) << Joined(Leftovers(dir));
    }
}

// ------------------------------------------------------------ links

// The new files take the place of the names; a file a name linked to is
// left as it was.
TEST(OutputFiles, ThatWereLinksBecomeFilesOfTheirOwn) {
    TempDir dir, elsewhere;
    PausingProject(dir);
    for (const std::string& n : kPausingPackage) {
        elsewhere.Write(n, "linked");
        fs::create_symlink(elsewhere / n, dir / n);
    }
    ASSERT_EQ(RunTilmak(dir.path(), kPausingArgs, "  ").status, 0);
    for (const std::string& n : kPausingPackage) {
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(dir / n))) << n;
        EXPECT_TRUE(dir.ReadText(n) != "linked") << n;
        EXPECT_TRUE(elsewhere.ReadText(n) == "linked") << n << " was written through the link";
    }
}

}  // namespace
}  // namespace tilmak::test

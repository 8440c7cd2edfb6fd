// Runs that the machine lets down: a full disk, a read-only folder, files
// taken away while the run waits at a pause. Each must stop with a message
// that says what went wrong, exit status 1, and leave the older package as
// it was: the new one is written under temporary names and takes its place
// only when it is whole, so a stop in the output stage removes those and
// touches nothing else.
//
// The disk and folder faults use tmpfs mounts in a mount namespace of this
// test's own (so no mount outlives it); where the machine allows no mounts,
// a file size limit stands in for the full disk and the read-only cases
// are skipped with the reason.
#include <gtest/gtest.h>

#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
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

// ------------------------------------------------------------- fixtures

// Planar bytes with no pattern to them, so the coder cannot shrink them and
// the graphics file is as large as the temporary files.
std::vector<uint8_t> NoiseScreen(uint32_t seed) {
    Picture p = MakePicture(320, 200);
    for (uint8_t& px : p.pixels) {
        seed = seed * 1103515245u + 12345u;
        px = uint8_t((seed >> 16) & 15);
    }
    IlbmOptions o;
    o.planes = 4;
    return MakeILBM(p, o);
}

std::vector<uint8_t> NoiseBytes(size_t n, uint32_t seed) {
    std::vector<uint8_t> b(n);
    for (uint8_t& v : b) {
        seed = seed * 1103515245u + 12345u;
        v = uint8_t(seed >> 16);
    }
    return b;
}

std::string Script(const std::vector<std::string>& lines) {
    std::string s;
    for (const std::string& l : lines) s += l + "\r\n";
    return s;
}

// An older package of the same name, as a run before this one left it.
const std::vector<std::string> kPackage = {"EGAGRAPH.FLT", "EGAHEAD.FLT", "EGADICT.FLT", "GFXINFOE.FLT"};
void WriteOldPackage(const std::string& dir) {
    for (const std::string& f : kPackage) WriteFile(dir + "/" + f, std::vector<uint8_t>(f.begin(), f.end()));
}

void ExpectOldPackage(const std::string& dir) {
    for (const std::string& f : kPackage)
        EXPECT_EQ(ReadFile(dir + "/" + f), std::vector<uint8_t>(f.begin(), f.end())) << f;
}

// The .TMP files, the package's temporary files and the lock file.
std::vector<std::string> TmpFilesIn(const std::string& dir) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir))
        if (e.path().extension() == ".TMP" || e.path().extension() == ".tilmak-new" ||
            e.path().filename() == "TILMAK.LCK")
            names.push_back(e.path().filename());
    return names;
}

// ---------------------------------------------------------------- mounts

// Mounts made from here on are this process's (and its children's) alone.
// Empty when that works; else why not.
const std::string& MountsUnavailable() {
    static const std::string why = [] {
        if (unshare(CLONE_NEWNS) != 0) return std::string("unshare(CLONE_NEWNS): ") + std::strerror(errno);
        if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
            return std::string("making / private: ") + std::strerror(errno);
        return std::string();
    }();
    return why;
}

// A tmpfs of the given size on a new folder; unmounted with the object.
class Tmpfs {
public:
    Tmpfs(const std::string& path, int kb, const std::string& more = "")
        : path_(path), options_("size=" + std::to_string(kb) + "k" + more) {
        fs::create_directories(path_);
        if (!MountsUnavailable().empty()) {
            why_ = MountsUnavailable();
        } else if (mount("tmpfs", path_.c_str(), "tmpfs", 0, options_.c_str()) != 0) {
            why_ = "mounting a tmpfs: " + std::string(std::strerror(errno));
        }
    }
    ~Tmpfs() {
        if (why_.empty()) umount2(path_.c_str(), MNT_DETACH);
    }
    Tmpfs(const Tmpfs&) = delete;
    Tmpfs& operator=(const Tmpfs&) = delete;

    bool ok() const { return why_.empty(); }
    const std::string& why() const { return why_; }
    bool ReadOnly() {
        return mount("tmpfs", path_.c_str(), "tmpfs", MS_REMOUNT | MS_RDONLY, options_.c_str()) == 0;
    }

private:
    std::string path_, options_, why_;
};

// ------------------------------------------------------------ the runner

struct Outcome {
    int status = -1;       // -1: killed by a signal or timed out
    std::string out, err;
    int pausesReached = 0;
};

// Runs tilmak in dir with its standard input a pipe held open: at each
// pause the next action runs, then a plain key goes on. After the last
// action the input ends, and later pauses go on by themselves. fileLimit >= 0
// sets a file size limit (bytes) for the run.
Outcome RunWithPauses(const std::string& dir, const std::vector<std::string>& args,
                      const std::vector<std::function<void()>>& atPauses = {}, long fileLimit = -1) {
    TilmakProcess run(dir, args, fileLimit);
    Outcome o;
    auto deadline = Clock::now() + std::chrono::seconds(60);
    for (const auto& action : atPauses) {
        while (!run.Ended() && !run.WaitingForKey() && Clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        if (run.Ended() || Clock::now() >= deadline) break;
        o.pausesReached++;
        action();
        if (!run.SendKey(' ')) break;
    }
    run.CloseInput();
    o.status = run.Wait(60);
    o.out = run.Out();
    o.err = run.Err();
    return o;
}

// ------------------------------------------------------------ full disk

// Two whole-screen pictures (32000 bytes each in EGA) overflow a small
// disk while they are grabbed; one fits, but then the graphics file, which
// holds it and an external file of noise, does not.
const std::string kTwoPictures = Script({"BEGIN FLT", "START PIC", "LOAD ART", "GRAB 0,0,40,25,ONE",
                                         "GRAB 0,0,40,25,TWO", "END"});
const std::string kOnePicture = Script({"BEGIN FLT", "EXTERN NOISE,NOISE.BIN", "START PIC", "LOAD ART",
                                        "GRAB 0,0,40,25,ONE", "END"});

struct DiskCase {
    const char* name;
    const std::string* script;
    bool outputStage;   // the stop comes while the package is written
};
const DiskCase kDiskCases[] = {
    {"grab phase", &kTwoPictures, false},
    {"output stage", &kOnePicture, true},
};

void PrepareDiskRun(const TempDir& root, const std::string& out, const std::string& script) {
    root.Write("ARTE.LBM", NoiseScreen(7));
    WriteFile(out + "/T.SCR", std::vector<uint8_t>(script.begin(), script.end()));
    WriteFile(out + "/NOISE.BIN", NoiseBytes(6000, 3));
    WriteOldPackage(out);
    WriteFile(out + "/FLTEHEAD.OBJ", {'O', 'L', 'D'});   // the header's object module of -OBJ
}

void ExpectDiskStop(const std::string& out, const Outcome& o, const std::string& message) {
    EXPECT_EQ(o.status, 1) << o.out;
    EXPECT_EQ(LastLine(o.out), message) << o.out;
    EXPECT_TRUE(TmpFilesIn(out).empty());
    ExpectOldPackage(out);
    EXPECT_EQ(ReadFile(out + "/FLTEHEAD.OBJ"), (std::vector<uint8_t>{'O', 'L', 'D'}));
}

TEST(FullDisk, SmallFileSystemStopsWithTheDiskSpaceMessage) {
    for (const DiskCase& c : kDiskCases) {
        SCOPED_TRACE(c.name);
        TempDir root;
        // Script, external file and one picture's temporary file fit; two
        // pictures, or a picture and the graphics file, do not.
        Tmpfs disk(root / "OUT", 80);
        if (!disk.ok()) GTEST_SKIP() << "no tmpfs for a full disk (" << disk.why()
                                     << "); the file size limit test stands in for it";
        PrepareDiskRun(root, root / "OUT", *c.script);
        Outcome o = RunWithPauses(root / "OUT", {"-E", "-F", "-OBJ", "--no-window", "-PATH=..", "T.SCR"});
        ExpectDiskStop(root / "OUT", o, "Not enough disk space!");
        // In the output stage the stop came while the graphics file was written.
        EXPECT_EQ(o.out.find("Compressing...") != std::string::npos, c.outputStage) << o.out;
    }
}

// Every file a run creates takes an inode: with too few, each stop names
// the file and says why, wherever the run comes to it.
TEST(FullDisk, NoInodesLeftStopsWithTheFileAndReason) {
    const std::string reason = std::strerror(ENOSPC);
    int stops = 0;
    for (int inodes = 9;; inodes++) {   // 1 for the folder, 7 for the project
        SCOPED_TRACE(std::to_string(inodes) + " inodes");
        TempDir root;
        Tmpfs disk(root / "OUT", 4096, ",nr_inodes=" + std::to_string(inodes));
        if (!disk.ok()) GTEST_SKIP() << "no tmpfs (" << disk.why() << ")";
        // The root folder and the files of the project take their inodes first.
        PrepareDiskRun(root, root / "OUT", kOnePicture);
        Outcome o = RunWithPauses(root / "OUT", {"-E", "-F", "-OBJ", "--no-window", "-PATH=..", "T.SCR"});
        if (o.status == 0) break;
        stops++;
        const std::string last = LastLine(o.out);
        EXPECT_EQ(o.status, 1) << o.out;
        EXPECT_TRUE(last.find(reason) != std::string::npos || o.err.find(reason) != std::string::npos)
            << last << "\n" << o.err;
        EXPECT_TRUE(TmpFilesIn(root / "OUT").empty());
        ExpectOldPackage(root / "OUT");
        ASSERT_LT(inodes, 100) << "no run got through";
    }
    EXPECT_GT(stops, 3);
}

TEST(FullDisk, FileSizeLimitStopsWithTheFileAndReason) {
    for (const DiskCase& c : kDiskCases) {
        SCOPED_TRACE(c.name);
        TempDir root;
        fs::create_directory(root / "OUT");
        PrepareDiskRun(root, root / "OUT", *c.script);
        // Room for one picture's temporary file (32000 bytes), not for two
        // nor for the graphics file with the noise file in it.
        Outcome o = RunWithPauses(root / "OUT", {"-E", "-F", "-OBJ", "--no-window", "-PATH=..", "T.SCR"}, {},
                                  36000);
        ExpectDiskStop(root / "OUT", o,
                       std::string("Couldn't write '") + (c.outputStage ? "EGAGRAPH.FLT" : "PIC.TMP") +
                           "': " + std::strerror(EFBIG) + "!");
    }
}

// -------------------------------------------------------- read-only folder

const std::string kPausing = Script({"BEGIN FLT", "START PIC", "LOAD ART", "GRAB 0,0,8,8,ONE", "START TILE16",
                                     "LOAD ART", "GRAB 4", "END"});

TEST(ReadOnlyFolder, FromTheStartNothingIsWrittenAndTheOldPackageStays) {
    TempDir root;
    Tmpfs disk(root / "OUT", 1024);
    if (!disk.ok()) GTEST_SKIP() << "a read-only folder needs a read-only mount, which this machine refuses ("
                                 << disk.why() << "); as root, chmod would not stop the writes";
    root.Write("ARTE.LBM", NoiseScreen(1));
    WriteFile(root / "OUT/T.SCR", std::vector<uint8_t>(kPausing.begin(), kPausing.end()));
    WriteOldPackage(root / "OUT");
    ASSERT_TRUE(disk.ReadOnly()) << std::strerror(errno);

    Outcome o = RunWithPauses(root / "OUT", {"-E", "-F", "--no-window", "-PATH=..", "T.SCR"});
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(LastLine(o.out), std::string("Couldn't create 'PIC.TMP': ") + std::strerror(EROFS) + "!");
    ExpectOldPackage(root / "OUT");
}

TEST(ReadOnlyFolder, MadeReadOnlyBeforeTheOutputStageStopsAtTheGraphicsFile) {
    TempDir root;
    Tmpfs disk(root / "OUT", 1024);
    if (!disk.ok()) GTEST_SKIP() << "a read-only folder needs a read-only mount, which this machine refuses ("
                                 << disk.why() << "); as root, chmod would not stop the writes";
    root.Write("ARTE.LBM", NoiseScreen(1));
    WriteFile(root / "OUT/T.SCR", std::vector<uint8_t>(kPausing.begin(), kPausing.end()));
    WriteOldPackage(root / "OUT");
    bool madeReadOnly = false;
    // Pause 1 ends the PIC section, pause 2 the TILE16 section: the
    // temporary files are written, the output stage comes next.
    Outcome o = RunWithPauses(root / "OUT", {"-E", "--no-window", "-PATH=..", "T.SCR"},
                              {[] {}, [&] { madeReadOnly = disk.ReadOnly(); }});
    ASSERT_EQ(o.pausesReached, 2) << o.out;
    ASSERT_TRUE(madeReadOnly);
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(LastLine(o.out), std::string("Couldn't create 'EGAGRAPH.FLT': ") + std::strerror(EROFS) + "!");
    // Nothing could be written, nor removed: the older package is whole.
    ExpectOldPackage(root / "OUT");
}

// ---------------------------------------------- files taken away mid-run

TEST(FileRemovedDuringTheRun, ScreenOfTheNextLoad) {
    TempDir dir;
    dir.Write("ARTE.LBM", NoiseScreen(1));
    dir.Write("NEXTE.LBM", NoiseScreen(2));
    dir.Write("T.SCR", Script({"BEGIN FLT", "START PIC", "LOAD ART", "GRAB 0,0,8,8,ONE", "LOAD NEXT",
                               "GRAB 0,0,8,8,TWO", "END"}));
    WriteOldPackage(dir.path());
    // The pause before the second LOAD.
    Outcome o = RunWithPauses(dir.path(), {"-E", "--no-window", "T.SCR"}, {[&] { fs::remove(dir / "NEXTE.LBM"); }});
    ASSERT_EQ(o.pausesReached, 1) << o.out;
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(LastLine(o.out), "The ILBM file 'NEXTE.LBM' doesn't exist!");
    EXPECT_TRUE(TmpFilesIn(dir.path()).empty());
    ExpectOldPackage(dir.path());
}

TEST(FileRemovedDuringTheRun, ExternalFileBeforeEnd) {
    TempDir dir;
    dir.Write("ARTE.LBM", NoiseScreen(1));
    dir.Write("DATA.BIN", NoiseBytes(300, 9));
    dir.Write("T.SCR", Script({"BEGIN FLT", "EXTERN DATA,DATA.BIN", "START PIC", "LOAD ART",
                               "GRAB 0,0,8,8,ONE", "END"}));
    WriteOldPackage(dir.path());
    // The pause at the end of the section, after EXTERN read the file.
    Outcome o = RunWithPauses(dir.path(), {"-E", "--no-window", "T.SCR"}, {[&] { fs::remove(dir / "DATA.BIN"); }});
    ASSERT_EQ(o.pausesReached, 1) << o.out;
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(LastLine(o.out), "The external file 'DATA.BIN' cannot be found!");
    EXPECT_TRUE(TmpFilesIn(dir.path()).empty());
    ExpectOldPackage(dir.path());
}

// The grabbed items wait in the .TMP files until END; one that is gone or
// cut short by then must not become chunks of whatever bytes were at hand.
TEST(FileRemovedDuringTheRun, TemporaryFileBeforeEnd) {
    struct Case {
        const char* name;
        bool cut;            // cut short instead of removed
        const char* xms;     // with and without the cache, which reads the file once
    } cases[] = {
        {"removed, cached", false, "--xms=4096"},
        {"removed, not cached", false, "--xms=0"},
        {"cut short, cached", true, "--xms=4096"},
        {"cut short, not cached", true, "--xms=0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        dir.Write("ARTE.LBM", NoiseScreen(1));
        dir.Write("T.SCR", kPausing);
        WriteOldPackage(dir.path());
        // Pause 1 ends the PIC section: PIC.TMP holds its one picture.
        Outcome o = RunWithPauses(dir.path(), {"-E", "--no-window", c.xms, "T.SCR"}, {[&] {
                                      if (c.cut) {
                                          fs::resize_file(dir / "PIC.TMP", 100);
                                      } else {
                                          fs::remove(dir / "PIC.TMP");
                                      }
                                  }});
        ASSERT_EQ(o.pausesReached, 1) << o.out;
        EXPECT_EQ(o.status, 1);
        EXPECT_EQ(LastLine(o.out), "The temporary file 'PIC.TMP' has lost the items grabbed into it!");
        EXPECT_TRUE(TmpFilesIn(dir.path()).empty());
        ExpectOldPackage(dir.path());
    }
}

// With nothing taken away the same pausing runs make a whole package, so
// the stops above come from the faults alone.
TEST(FileRemovedDuringTheRun, NothingRemovedMakesTheWholePackage) {
    TempDir dir;
    dir.Write("ARTE.LBM", NoiseScreen(1));
    dir.Write("T.SCR", kPausing);
    WriteOldPackage(dir.path());
    Outcome o = RunWithPauses(dir.path(), {"-E", "--no-window", "T.SCR"}, {[] {}, [] {}});
    EXPECT_EQ(o.pausesReached, 2);
    EXPECT_EQ(o.status, 0) << o.out;
    for (const std::string& f : kPackage) EXPECT_NE(dir.ReadText(f), f) << f << " was not written anew";
    EXPECT_EQ(dir.Read("EGAHEAD.FLT").size() % 3, 0u);
}

}  // namespace
}  // namespace tilmak::test

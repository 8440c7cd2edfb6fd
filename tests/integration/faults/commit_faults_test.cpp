// The package's commit when the disk fails at one of its steps: the sync of
// a file or of the folder, the link that keeps an older file, a write, cut
// or sync of the list of renames in the lock file, a rename. Each fault is
// made with strace's syscall injection, at every such call of the commit in
// turn. Whatever fails, the exit status says whether the new package is in
// place, the message names what failed, the folder holds one whole package
// (the older one after a failure) and the next start leaves nothing of the
// failed run behind, never its package. Then runs from several project
// folders into one --out folder at once: one of them makes the package, the
// others are turned away, and the folder never holds a mix.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <sstream>
#include <stdexcept>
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

// Longer than any run could take, however busy the machine.
constexpr auto kBound = std::chrono::seconds(120);

using Files = std::map<std::string, std::vector<uint8_t>>;

bool EndsWith(const std::string& s, const std::string& tail) {
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

std::string Base(const std::string& path) { return fs::path(path).filename().string(); }

// ------------------------------------------------------------ processes

struct Ran {
    int status = -1;   // -1: no exit (a signal, or cut off at kBound)
    std::string out, err;
};

// argv[0] looked up in PATH, run in dir with no input; SOURCE_DATE_EPOCH
// set to epoch when it is given, so the .H and .EQU are the same each run.
// traced: the leak check of a sanitizer build is off, as it cannot work
// under strace.
Ran Exec(const std::string& dir, const std::vector<std::string>& argv, const std::string& epoch = "",
         bool traced = false) {
    TempDir logs;
    const std::string out = logs / "out", err = logs / "err";
    // Made before the fork: the tests run several at once from threads.
    std::vector<std::string> env;
    for (char** e = environ; *e; e++) {
        const std::string v = *e;
        if (v.rfind("DISPLAY=", 0) != 0 && v.rfind("WAYLAND_DISPLAY=", 0) != 0 && v.rfind("SOURCE_DATE_EPOCH=", 0) != 0)
            env.push_back(v);
    }
    if (!epoch.empty()) env.push_back("SOURCE_DATE_EPOCH=" + epoch);
    if (traced) {
        const char* asan = std::getenv("ASAN_OPTIONS");
        std::erase_if(env, [](const std::string& v) { return v.rfind("ASAN_OPTIONS=", 0) == 0; });
        env.push_back(std::string("ASAN_OPTIONS=") + (asan && *asan ? std::string(asan) + ":" : "") + "detect_leaks=0");
    }
    std::vector<char*> args, envp;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    for (const std::string& v : env) envp.push_back(const_cast<char*>(v.c_str()));
    envp.push_back(nullptr);
    pid_t pid = fork();
    if (pid < 0) throw std::runtime_error("fork failed");
    if (pid == 0) {
        int in = open("/dev/null", O_RDONLY);
        int o = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        int e = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (in < 0 || o < 0 || e < 0) _exit(125);
        dup2(in, 0);
        dup2(o, 1);
        dup2(e, 2);
        if (chdir(dir.c_str()) != 0) _exit(126);
        execvpe(args[0], args.data(), envp.data());
        _exit(127);
    }
    const auto deadline = Clock::now() + kBound;
    int ws = 0;
    for (;;) {
        pid_t r = waitpid(pid, &ws, WNOHANG);
        if (r == pid) break;
        if (r < 0 && errno != EINTR) break;
        if (Clock::now() > deadline) {
            kill(pid, SIGKILL);
            waitpid(pid, &ws, 0);
            ADD_FAILURE() << argv[0] << " took longer than " << kBound.count() << " s";
            ws = -1;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    Ran r;
    if (ws != -1 && WIFEXITED(ws)) r.status = WEXITSTATUS(ws);
    r.out = logs.ReadText("out");
    r.err = logs.ReadText("err");
    return r;
}

// Empty when strace can inject faults here; else why not.
const std::string& StraceMissing() {
    static const std::string why = [] {
        TempDir d;
        if (Exec(d.path(), {"strace", "-V"}).status != 0) return std::string("strace is not installed");
        Ran probe = Exec(d.path(), {"strace", "-f", "-qq", "-o", "/dev/null", "-e", "trace=getpid", "-e",
                                    "inject=getpid:error=EIO", "true"});
        if (probe.status != 0) return "strace cannot trace here: " + probe.err;
        return std::string();
    }();
    return why;
}

// ------------------------------------------------------------- projects

const std::vector<std::string> kPackage = {"EGAGRAPH.CMT", "EGADICT.CMT",  "GFXINFOE.CMT", "GFXE_CMT.H",
                                           "GFXE_CMT.EQU", "CMTEHEAD.OBJ", "CMTEDICT.OBJ", "EGAHEAD.CMT"};
const std::vector<std::string> kProjectFiles = {"ARTE.LBM", "T.SCR", "DATA.BIN"};

std::vector<uint8_t> Noise(size_t n, uint32_t seed) {
    std::vector<uint8_t> b(n);
    for (uint8_t& v : b) {
        seed = seed * 1103515245u + 12345u;
        v = uint8_t(seed >> 16);
    }
    return b;
}

// pics pictures and an external file: another count or other data, other
// bytes in every file of the package.
void WriteProject(const TempDir& dir, int pics, size_t dataBytes, uint32_t seed) {
    std::string s = "BEGIN CMT\r\nEXTERN DATA,DATA.BIN\r\nSTART PIC\r\nLOAD ART\r\n";
    for (int i = 0; i < pics; i++)
        s += "GRAB " + std::to_string(2 * i) + ",0,2,2,P" + std::to_string(i) + "\r\n";
    dir.Write("T.SCR", s + "END\r\n");
    dir.Write("ARTE.LBM", NoiseScreen(7));
    dir.Write("DATA.BIN", Noise(dataBytes, seed));
}

Files PackageIn(const std::string& dir, const std::vector<std::string>& names = kPackage) {
    Files f;
    for (const std::string& n : names)
        if (PathExists(dir + "/" + n)) f[n] = ReadFile(dir + "/" + n);
    return f;
}

std::string Differ(const Files& a, const Files& b) {
    std::string s;
    for (const auto& [name, bytes] : a)
        if (!b.count(name) || b.at(name) != bytes) s += name + " ";
    for (const auto& [name, bytes] : b)
        if (!a.count(name)) s += name + " ";
    return s;
}

// What a run leaves only while it works, or a failed one by mistake.
std::vector<std::string> Leftovers(const std::string& dir) {
    std::vector<std::string> left;
    for (const auto& e : fs::directory_iterator(dir)) {
        const std::string n = e.path().filename().string();
        if (EndsWith(n, ".tilmak-new") || EndsWith(n, ".tilmak-old") || EndsWith(n, ".TMP") || n == "TILMAK.LCK")
            left.push_back(n);
    }
    std::sort(left.begin(), left.end());
    return left;
}

std::string Joined(const std::vector<std::string>& names) {
    std::string s;
    for (const std::string& n : names) s += n + " ";
    return s;
}

// --------------------------------------------------------------- traces

// One call of a commit as strace -y shows it: the file a descriptor stands
// for, or the names given.
struct Call {
    std::string pid, name, path, path2;
};

// The first one or two arguments: a quoted name, or fd<path>.
std::vector<Call> ParseTrace(const std::string& text) {
    std::vector<Call> calls;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        Call c;
        size_t sp = line.find(' ');
        size_t open = line.find('(');
        if (sp == std::string::npos || open == std::string::npos || open < sp) continue;
        c.pid = line.substr(0, sp);
        size_t from = line.find_first_not_of(' ', sp);
        c.name = line.substr(from, open - from);
        size_t at = open + 1;
        auto arg = [&](std::string* into) {
            if (at < line.size() && line[at] == '"') {
                size_t end = line.find('"', at + 1);
                if (end == std::string::npos) return;
                *into = line.substr(at + 1, end - at - 1);
                at = end + 1;
            } else {
                size_t lt = line.find('<', at), gt = line.find(">,", at), close = line.find(">)", at);
                size_t end = std::min(gt, close);
                if (lt == std::string::npos || end == std::string::npos || lt > end) return;
                *into = line.substr(lt + 1, end - lt - 1);
                at = end + 1;
            }
            if (line.compare(at, 2, ", ") == 0) at += 2;
        };
        arg(&c.path);
        if (c.name == "rename" || c.name == "link") arg(&c.path2);
        calls.push_back(c);
    }
    return calls;
}

// After a failure whose put-back fails too, the folder is not yet the
// older package; a list must then be left for the next start.
enum class Undo { Done, Left, DoneOrLeft };

// A fault to make: strace's options and what the run must then do.
struct Fault {
    Fault(std::string what_, std::vector<std::string> strace_, bool fails_, std::string named_ = "",
          std::string reason_ = "", Undo undo_ = Undo::Done, std::string orNamed_ = "")
        : what(std::move(what_)), strace(std::move(strace_)), fails(fails_), named(std::move(named_)),
          reason(std::move(reason_)), undo(undo_), orNamed(std::move(orNamed_)) {}
    std::string what;                 // for the trace of a failure
    std::vector<std::string> strace;  // after "strace -f -qq"
    bool fails;                       // the run must stop with status 1 (else succeed)
    std::string named;                // a stop's message names it
    std::string reason;               // and says this
    Undo undo;
    std::string orNamed;              // or names this instead
};

// ---------------------------------------------------------------- bench

enum class Older { Whole, WithoutObj, None };

// A project whose new package replaces an older one in dest: the working
// folder itself, or a folder of its own given as --out (relative, as a
// build gives it). The older package is put back before each run.
class Bench {
public:
    Bench(bool intoOut, Older older) : intoOut_(intoOut) {
        WriteProject(work_, 2, 300, 2);
        if (older != Older::None) {
            TempDir made;
            WriteProject(made, 1, 100, 1);
            std::vector<std::string> args = {"-E", "-OFF", "T.SCR"};
            if (older == Older::Whole) args.insert(args.begin() + 2, "-OBJ");
            Ran r = Exec(made.path(), Tilmak(args), kOlderEpoch);
            EXPECT_EQ(r.status, 0) << r.out;
            older_ = PackageIn(made.path());
        }
        TempDir ref;
        WriteProject(ref, 2, 300, 2);
        Ran r = Exec(ref.path(), Tilmak({"-E", "-OFF", "-OBJ", "T.SCR"}), kNewEpoch);
        EXPECT_EQ(r.status, 0) << r.out;
        newer_ = PackageIn(ref.path());
        EXPECT_EQ(newer_.size(), kPackage.size());
        for (const auto& [name, bytes] : older_) EXPECT_TRUE(bytes != newer_[name]) << name << " is the same in both";
    }

    const std::string& Dest() const { return intoOut_ ? out_.path() : work_.path(); }
    const Files& OlderPackage() const { return older_; }
    std::string LockFile() const { return Dest() + "/TILMAK.LCK"; }

    // The run's arguments, after the program.
    std::vector<std::string> Args() const {
        std::vector<std::string> a = {"-E", "-OFF", "-OBJ"};
        if (intoOut_) a.push_back("--out=../" + Base(out_.path()));
        a.push_back("T.SCR");
        return a;
    }

    // The older package back in dest, and nothing else of any run.
    void PutBackOlder() const {
        for (const std::string& dir : {work_.path(), out_.path()})
            for (const auto& e : fs::directory_iterator(dir)) {
                const std::string n = e.path().filename().string();
                if (dir == out_.path() || std::find(kProjectFiles.begin(), kProjectFiles.end(), n) == kProjectFiles.end())
                    fs::remove(e.path());
            }
        for (const auto& [name, bytes] : older_) WriteFile(Dest() + "/" + name, bytes);
    }

    // A run from the older package under strace with these options.
    Ran RunUnder(const std::vector<std::string>& options) const {
        PutBackOlder();
        std::vector<std::string> argv = {"strace", "-f", "-qq"};
        argv.insert(argv.end(), options.begin(), options.end());
        std::vector<std::string> t = Tilmak(Args());
        argv.insert(argv.end(), t.begin(), t.end());
        return Exec(work_.path(), argv, kNewEpoch, true);
    }

    // The calls of a run from the older package that these faults leave
    // whole (none: every call); the run must succeed.
    std::vector<Call> Record(const std::vector<std::string>& faults = {}) const {
        TempDir logs;
        std::vector<std::string> options = {"-y", "-o", logs / "trace", "-e", "trace=fsync,rename,link,ftruncate,write"};
        options.insert(options.end(), faults.begin(), faults.end());
        Ran r = RunUnder(options);
        EXPECT_EQ(r.status, 0) << r.out << r.err;
        Files now = PackageIn(Dest());
        EXPECT_TRUE(now == newer_) << "the traced run made another package: " << Differ(now, newer_);
        std::vector<Call> calls;
        for (const Call& c : ParseTrace(logs.ReadText("trace"))) {
            // The lock file's writes and cuts, every sync, rename and link.
            if ((c.name == "write" || c.name == "ftruncate") && Base(c.path) != "TILMAK.LCK") continue;
            calls.push_back(c);
        }
        return calls;
    }

    // The start after a run: tilmak without arguments in dest (the folder
    // holding the list), or, for --out, every other time the same --out from
    // the project's folder with no script.
    Ran NextStart(int i) const {
        if (intoOut_ && i % 2 == 1) return Exec(work_.path(), Tilmak({"--out=../" + Base(out_.path())}));
        return Exec(Dest(), Tilmak({}));
    }

    // The older package, or the new one, every byte; nothing else.
    void ExpectPackage(const Files& want, const std::string& when) const {
        Files now = PackageIn(Dest());
        EXPECT_TRUE(now == want) << when << ": differs from the " << (&want == &older_ ? "older" : "new")
                             << " package in " << Differ(now, want);
    }

    void ExpectNoLeftovers(const std::string& when, bool lockMayStay = false) const {
        for (const std::string& dir : {work_.path(), out_.path()}) {
            std::vector<std::string> left = Leftovers(dir);
            if (lockMayStay && dir == Dest()) left.erase(std::remove(left.begin(), left.end(), "TILMAK.LCK"), left.end());
            EXPECT_TRUE(left.empty()) << when << ": left in " << dir << ": " << Joined(left);
        }
    }

    // One fault: the run, what it leaves, the next start.
    void Check(const Fault& f, int i) const {
        SCOPED_TRACE(f.what);
        Ran r = RunUnder(f.strace);
        if (!f.fails) {
            EXPECT_EQ(r.status, 0) << r.out << r.err;
            ExpectPackage(newer_, "after the run");
            ExpectNoLeftovers("after the run", true);
        } else {
            EXPECT_EQ(r.status, 1) << r.out << r.err;
            const std::string last = LastLine(r.out);
            const bool named = last.find(f.named) != std::string::npos ||
                               (!f.orNamed.empty() && last.find(f.orNamed) != std::string::npos);
            EXPECT_TRUE(named) << "the message names no '" << f.named << "'"
                               << (f.orNamed.empty() ? "" : " nor '" + f.orNamed + "'") << ": " << last;
            EXPECT_NE(last.find(f.reason), std::string::npos) << "the message gives no '" << f.reason << "': " << last;
            const bool back = PackageIn(Dest()) == older_ && Leftovers(Dest()).empty();
            const bool listed = !ReadWholeFile(LockFile()).empty();
            if (f.undo == Undo::Left || (f.undo == Undo::DoneOrLeft && !back)) {
                EXPECT_TRUE(listed) << "no list left for the next start to put the older package back";
            } else {
                ExpectPackage(older_, "after the run");
                ExpectNoLeftovers("after the run");
            }
            if (listed) undoneByNextStart_++;
        }
        Ran next = NextStart(i);
        EXPECT_EQ(next.status, 1) << next.out << next.err;
        ExpectPackage(f.fails ? older_ : newer_, "after the next start");
        ExpectNoLeftovers("after the next start");
    }

    // Failed runs that left the put-back to the next start.
    int UndoneByNextStart() const { return undoneByNextStart_; }

    static std::vector<std::string> Tilmak(const std::vector<std::string>& args) {
        std::vector<std::string> v = {TILMAK_EXE};
        v.insert(v.end(), args.begin(), args.end());
        return v;
    }

private:
    static constexpr const char* kOlderEpoch = "1000000000";
    static constexpr const char* kNewEpoch = "1100000000";
    bool intoOut_;
    TempDir work_, out_;
    Files older_, newer_;
    mutable int undoneByNextStart_ = 0;
};

// The name a message gives for what a call works on: the package file
// (without the temporary or older file's suffix), the lock file, or the
// folder.
std::string NamedBy(const std::string& path) {
    std::string n = Base(path);
    for (const char* suffix : {".tilmak-new", ".tilmak-old"})
        if (EndsWith(n, suffix)) n.erase(n.size() - std::strlen(suffix));
    return n;
}

std::string Reason(int err) { return std::strerror(err); }
std::string ErrName(int err) { return err == EIO ? "EIO" : err == ENOSPC ? "ENOSPC" : err == EPERM ? "EPERM" : "EXDEV"; }

std::vector<std::string> Inject(const std::string& call, int err, const std::string& when) {
    return {"-o", "/dev/null", "-e", "trace=" + call, "-e", "inject=" + call + ":error=" + ErrName(err) + ":when=" + when};
}

// Where the commit's calls are, and that they are all there: a sync of
// every new file and a link of every older one before the list, the list
// synced before the first rename, a rename of every file (the header last),
// the folder synced after them. All on one thread, as strace counts the
// calls of each thread apart.
struct Shape {
    size_t firstRename = 0, lastRename = 0;
};

Shape CheckShape(const std::vector<Call>& calls, const Bench& b, bool linked) {
    Shape s;
    std::vector<std::string> renamed, synced, kept;
    bool listSynced = false, folderSyncedAfter = false, listWritten = false;
    size_t renames = 0;
    for (size_t i = 0; i < calls.size(); i++) {
        const Call& c = calls[i];
        EXPECT_EQ(c.pid, calls[0].pid) << "a commit call on another thread: " << c.name << " " << c.path;
        if (c.name == "rename") {
            if (renames++ == 0) s.firstRename = i;
            s.lastRename = i;
            if (EndsWith(c.path, ".tilmak-new")) renamed.push_back(Base(c.path2));
        }
    }
    for (size_t i = 0; i < calls.size(); i++) {
        const Call& c = calls[i];
        const bool before = i < s.firstRename, after = i > s.lastRename;
        if (c.name == "fsync" && EndsWith(c.path, ".tilmak-new") && before) synced.push_back(NamedBy(c.path));
        if (c.name == "link" && before) kept.push_back(Base(c.path));
        if (c.name == "write" && before) listWritten = true;
        if (c.name == "fsync" && Base(c.path) == "TILMAK.LCK" && before) listSynced = true;
        if (c.name == "fsync" && after && c.path == fs::canonical(b.Dest()).string()) folderSyncedAfter = true;
    }
    std::vector<std::string> all = kPackage, older;
    for (const auto& [name, bytes] : b.OlderPackage()) older.push_back(name);
    std::sort(all.begin(), all.end());
    EXPECT_FALSE(renamed.empty()) << "no rename of a new file";
    if (!renamed.empty()) {
        EXPECT_EQ(renamed.back(), "EGAHEAD.CMT") << "the header is not renamed last";
    }
    std::sort(renamed.begin(), renamed.end());
    std::sort(synced.begin(), synced.end());
    std::sort(kept.begin(), kept.end());
    EXPECT_EQ(renamed, all) << "not every file renamed once";
    EXPECT_EQ(synced, all) << "not every new file synced before the renames";
    if (linked) {
        EXPECT_EQ(kept, older) << "not every older file kept by a link before the renames";
    }
    EXPECT_TRUE(listWritten) << "no list of renames written before them";
    EXPECT_TRUE(listSynced) << "the list of renames is not synced before them";
    EXPECT_TRUE(folderSyncedAfter) << "the folder is not synced after the renames";
    return s;
}

int CountOf(const std::vector<Call>& calls, size_t upTo, const std::string& name, bool lockOnly) {
    int n = 0;
    for (size_t i = 0; i <= upTo; i++)
        if (calls[i].name == name && (!lockOnly || Base(calls[i].path) == "TILMAK.LCK")) n++;
    return n;
}

struct Form {
    const char* name;
    bool intoOut;
};
const Form kForms[] = {{"into the working folder", false}, {"into --out", true}};

// Both forms side by side, each on a thread of its own: the runs wait on
// the disk's syncs much more than they work. The faults made are counted.
template <class Each>
void ForBothForms(const char* what, Each each) {
    std::atomic<int> made{0};
    std::vector<std::thread> threads;
    for (const Form& form : kForms)
        threads.emplace_back([&each, &made, &form] {
            SCOPED_TRACE(form.name);
            made += each(form);
        });
    for (std::thread& t : threads) t.join();
    std::printf("%d %s\n", made.load(), what);
}

// -------------------------------------------------------------- renames

TEST(CommitFault, EachRenameFailingLeavesTheOlderPackage) {
    if (!StraceMissing().empty()) GTEST_SKIP() << StraceMissing();
    ForBothForms("renames failed", [](const Form& form) {
        const struct {
            const char* name;
            Older older;
            std::vector<int> errors;
        } olders[] = {{"older package whole", Older::Whole, {EIO, ENOSPC}},
                      {"older package without -OBJ", Older::WithoutObj, {EIO}},
                      {"no older package", Older::None, {EIO}}};
        int i = 0;
        for (const auto& o : olders) {
            SCOPED_TRACE(o.name);
            Bench b(form.intoOut, o.older);
            const std::vector<Call> calls = b.Record();
            CheckShape(calls, b, true);
            int n = 0;
            for (const Call& c : calls) {
                if (c.name != "rename") continue;
                n++;
                for (int err : o.errors)
                    b.Check({"rename " + std::to_string(n) + " (" + Base(c.path2) + ") " + ErrName(err),
                             Inject("rename", err, std::to_string(n)), true, NamedBy(c.path2), Reason(err)},
                            i++);
            }
        }
        return i;
    });
}

// The put-back fails as well (every rename from the failing one on): the
// list turned into an undo list stays, and the next start puts the older
// package back.
TEST(CommitFault, FailedPutBackIsFinishedByTheNextStart) {
    if (!StraceMissing().empty()) GTEST_SKIP() << StraceMissing();
    ForBothForms("renames and put-backs failed", [](const Form& form) {
        int i = 0;
        for (Older older : {Older::Whole, Older::WithoutObj}) {
            SCOPED_TRACE(older == Older::Whole ? "older package whole" : "older package without -OBJ");
            Bench b(form.intoOut, older);
            const std::vector<Call> calls = b.Record();
            CheckShape(calls, b, true);
            int n = 0;
            for (const Call& c : calls) {
                if (c.name != "rename") continue;
                n++;
                b.Check({"renames " + std::to_string(n) + " on (" + Base(c.path2) + ")",
                         Inject("rename", EIO, std::to_string(n) + "+"), true, NamedBy(c.path2), Reason(EIO),
                         Undo::Left},
                        i++);
            }
            EXPECT_EQ(b.UndoneByNextStart(), n);
        }
        return i;
    });
}

// Where the file system has no links, each older file is moved aside at its
// rename, and moved back when a later one fails.
TEST(CommitFault, OlderFilesMovedAsideComeBackWhenARenameFails) {
    if (!StraceMissing().empty()) GTEST_SKIP() << StraceMissing();
    ForBothForms("renames failed with the older files moved aside", [](const Form& form) {
        Bench b(form.intoOut, Older::Whole);
        const std::vector<std::string> noLinks = {"-e", "inject=link:error=EPERM"};
        const std::vector<Call> calls = b.Record(noLinks);
        CheckShape(calls, b, false);
        int renames = 0;
        for (const Call& c : calls) renames += c.name == "rename";
        EXPECT_EQ(renames, 2 * int(kPackage.size())) << "each older file moved aside, then the new one renamed";
        int i = 0, n = 0;
        for (const Call& c : calls) {
            if (c.name != "rename") continue;
            n++;
            for (bool later : {false, true}) {
                Fault f{"rename " + std::to_string(n) + (later ? " on" : "") + " (" + Base(c.path) + ")",
                        {"-o", "/dev/null", "-e", "trace=rename,link", noLinks[0], noLinks[1], "-e",
                         "inject=rename:error=EIO:when=" + std::to_string(n) + (later ? "+" : "")},
                        true, NamedBy(c.path), Reason(EIO), later ? Undo::DoneOrLeft : Undo::Done};
                b.Check(f, i++);
            }
        }
        // Past the first file, a put-back that fails leaves the list.
        EXPECT_GE(b.UndoneByNextStart(), renames - 2);
        return i;
    });
}

// ---------------------------------------------------------------- links

TEST(CommitFault, EachLinkOfAnOlderFileFailing) {
    if (!StraceMissing().empty()) GTEST_SKIP() << StraceMissing();
    ForBothForms("links failed", [](const Form& form) {
        Bench b(form.intoOut, Older::Whole);
        const std::vector<Call> calls = b.Record();
        CheckShape(calls, b, true);
        int i = 0, n = 0;
        for (const Call& c : calls) {
            if (c.name != "link") continue;
            n++;
            const std::string at = std::to_string(n);
            for (int err : {EIO, ENOSPC})
                b.Check({"link " + at + " (" + Base(c.path) + ") " + ErrName(err), Inject("link", err, at), true,
                         NamedBy(c.path), Reason(err)},
                        i++);
        }
        EXPECT_EQ(n, int(kPackage.size()));
        // A file on another device than its link would be, or a file system
        // without links: the older file is moved aside instead, and the run
        // succeeds.
        b.Check({"link 1 EXDEV", Inject("link", EXDEV, "1"), false}, i++);
        b.Check({"every link EPERM", Inject("link", EPERM, "1+"), false}, i++);
        return i;
    });
}

// ---------------------------------------------------------------- syncs

TEST(CommitFault, EachSyncFailing) {
    if (!StraceMissing().empty()) GTEST_SKIP() << StraceMissing();
    ForBothForms("syncs failed", [](const Form& form) {
        Bench b(form.intoOut, Older::Whole);
        const std::vector<Call> calls = b.Record();
        const Shape s = CheckShape(calls, b, true);
        int i = 0, n = 0;
        for (size_t k = 0; k < calls.size(); k++) {
            const Call& c = calls[k];
            if (c.name != "fsync") continue;
            n++;
            // A new file, the lock file or the folder names itself; the
            // folder's sync before the renames may be told as the list's.
            const std::string named = NamedBy(c.path);
            const bool folderBefore = k < s.firstRename && !EndsWith(c.path, ".tilmak-new") && named != "TILMAK.LCK";
            for (int err : {EIO, ENOSPC})
                b.Check({"sync " + std::to_string(n) + " (" + c.path + ") " + ErrName(err),
                         Inject("fsync", err, std::to_string(n)), true, named, Reason(err), Undo::Done,
                         folderBefore ? "TILMAK.LCK" : ""},
                        i++);
        }
        EXPECT_GE(n, int(kPackage.size()) + 3);
        return i;
    });
}

// The list of renames in the lock file: each write, cut and sync of it.
// Before the renames a fault stops the run; the cut that clears the list
// once all are made leaves the new package in place, and the next start
// clears it.
TEST(CommitFault, EachStepOfTheListFailing) {
    if (!StraceMissing().empty()) GTEST_SKIP() << StraceMissing();
    ForBothForms("steps of the list failed", [](const Form& form) {
        Bench b(form.intoOut, Older::Whole);
        const std::vector<Call> calls = b.Record();
        const Shape s = CheckShape(calls, b, true);
        const std::string lock = fs::canonical(b.Dest()).string() + "/TILMAK.LCK";
        int i = 0;
        for (size_t k = 0; k < calls.size(); k++) {
            const Call& c = calls[k];
            if (Base(c.path) != "TILMAK.LCK") continue;
            const std::string at = std::to_string(CountOf(calls, k, c.name, true));
            const bool before = k < s.firstRename;
            EXPECT_TRUE(before || k > s.lastRename) << c.name << " of the list between two renames";
            std::vector<int> errors = {EIO};
            if (c.name != "ftruncate") errors.push_back(ENOSPC);
            for (int err : errors)
                b.Check({c.name + " " + at + " of the list " + ErrName(err),
                         {"-o", "/dev/null", "-P", lock, "-e", "trace=write,ftruncate,fsync", "-e",
                          "inject=" + c.name + ":error=" + ErrName(err) + ":when=" + at},
                         before, "TILMAK.LCK", Reason(err)},
                        i++);
        }
        EXPECT_GE(i, 5) << "the list is not cut, written and synced";
        return i;
    });
}

// ------------------------------------------------ one --out folder, many runs

// Sets an environment variable for the runs this test starts.
class EnvSet {
public:
    EnvSet(const char* name, const char* value) : name_(name) {
        const char* was = std::getenv(name);
        if (was) had_ = was, set_ = true;
        setenv(name, value, 1);
    }
    ~EnvSet() {
        if (set_) setenv(name_, had_.c_str(), 1);
        else unsetenv(name_);
    }

private:
    const char* name_;
    std::string had_;
    bool set_ = false;
};


// n project folders, each making another package, into one --out folder.
class SharedOut {
public:
    explicit SharedOut(int n) : epoch_("SOURCE_DATE_EPOCH", "1200000000") {
        for (int i = 0; i < n; i++) {
            works_.push_back(std::make_unique<TempDir>());
            WriteProject(*works_.back(), i + 1, 100 + 61 * size_t(i), 20 + uint32_t(i));
            // The package of each, made beforehand in a folder of its own.
            TempDir ref, refOut;
            WriteProject(ref, i + 1, 100 + 61 * size_t(i), 20 + uint32_t(i));
            RunResult r = RunTilmak(ref.path(), {"-E", "-OFF", "-OBJ", "--out=" + refOut.path(), "T.SCR"});
            EXPECT_EQ(r.status, 0) << r.out;
            want_.push_back(PackageIn(refOut.path()));
            EXPECT_EQ(want_.back().size(), kPackage.size());
        }
        for (int i = 0; i < n; i++)
            for (int j = 0; j < i; j++)
                for (const std::string& name : kPackage)
                    EXPECT_TRUE(want_[i][name] != want_[j][name]) << name << " of runs " << j << " and " << i;
        busy_ = "Another TILMAK run is working in the folder '" + fs::absolute(out_.path()).lexically_normal().string() +
                "'! Wait for it to end.";
    }

    int size() const { return int(works_.size()); }
    std::vector<std::string> Args(bool pausing) const {
        if (pausing) return {"-E", "-OBJ", "--no-window", "--out=" + out_.path(), "T.SCR"};
        return {"-E", "-OFF", "-OBJ", "--out=" + out_.path(), "T.SCR"};
    }
    const std::string& Work(int i) const { return works_[i]->path(); }
    int TurnedAway() const { return turnedAway_; }

    // After a round: statuses of every run (0 made the package, 1 turned
    // away, with the message naming the folder) and the folder's package.
    void Expect(const std::vector<int>& status, const std::vector<std::string>& out) const {
        std::vector<int> made;
        for (int i = 0; i < size(); i++) {
            if (status[i] == 0) {
                made.push_back(i);
            } else {
                turnedAway_++;
                EXPECT_EQ(status[i], 1) << "run " << i << ":\n" << out[i];
                EXPECT_EQ(LastLine(out[i]), busy_) << "run " << i;
            }
            EXPECT_TRUE(Leftovers(Work(i)).empty()) << "run " << i << " left " << Joined(Leftovers(Work(i)));
        }
        ASSERT_FALSE(made.empty()) << "no run made the package";
        const Files now = PackageIn(out_.path());
        bool whole = false;
        for (int i : made) whole = whole || now == want_[i];
        std::string differs;
        for (int i : made) differs += " run " + std::to_string(i) + ": " + Differ(now, want_[i]);
        EXPECT_TRUE(whole) << "the folder holds the package of no run that succeeded;" << differs;
        std::vector<std::string> files;
        for (const auto& e : fs::directory_iterator(out_.path())) files.push_back(e.path().filename().string());
        std::sort(files.begin(), files.end());
        std::vector<std::string> names = kPackage;
        std::sort(names.begin(), names.end());
        EXPECT_EQ(files, names) << "the folder holds more than the package";
#ifdef TILMAK_UNPACK_EXE
        Ran v = Exec(out_.path(), {TILMAK_UNPACK_EXE, "verify"});
        EXPECT_EQ(v.status, 0) << v.out << v.err;
#endif
    }

    // The one that takes the folder waits at its first pause, its input
    // open: every other one must be turned away meanwhile.
    void HeldRound() const {
        std::vector<std::unique_ptr<TilmakProcess>> runs;
        for (int i = 0; i < size(); i++) runs.push_back(std::make_unique<TilmakProcess>(Work(i), Args(true)));
        const auto deadline = Clock::now() + kBound;
        auto settled = [&] {
            for (auto& r : runs)
                if (!r->Ended() && !r->WaitingForKey()) return false;
            return true;
        };
        while (!settled() && Clock::now() < deadline) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        int waiting = 0;
        for (auto& r : runs) waiting += !r->Ended();
        EXPECT_EQ(waiting, 1) << "runs in the folder at once";
        // Each run holds the input pipes of those started before it: all
        // are closed before the first wait.
        for (auto& r : runs) r->CloseInput();
        std::vector<int> status;
        std::vector<std::string> out;
        for (auto& r : runs) {
            status.push_back(r->Wait(int(kBound.count())));
            out.push_back(r->Out());
        }
        Expect(status, out);
    }

    // All started together, none pausing; first one, then the next.
    void FreeRound(int round) const {
        std::vector<std::unique_ptr<TilmakProcess>> runs(static_cast<size_t>(size()));
        for (int k = 0; k < size(); k++) {
            const int i = (k + round) % size();
            runs[size_t(i)] = std::make_unique<TilmakProcess>(Work(i), Args(false));
        }
        for (auto& r : runs) r->CloseInput();
        std::vector<int> status;
        std::vector<std::string> out;
        for (auto& r : runs) {
            status.push_back(r->Wait(int(kBound.count())));
            out.push_back(r->Out());
        }
        Expect(status, out);
    }

private:
    EnvSet epoch_;
    std::vector<std::unique_ptr<TempDir>> works_;
    TempDir out_;
    std::vector<Files> want_;
    std::string busy_;
    mutable int turnedAway_ = 0;
};

TEST(SharedOutFolder, RunsAtOnceNeverLeaveAMix) {
    for (int n : {2, 4}) {
        SCOPED_TRACE(std::to_string(n) + " runs at once");
        SharedOut s(n);
        int round = 0;
        for (; round < 40 && !HasFailure(); round++) {
            SCOPED_TRACE("round " + std::to_string(round));
            s.FreeRound(round);
        }
        std::printf("%d runs at once, %d rounds: %d runs turned away\n", n, round, s.TurnedAway());
        SCOPED_TRACE("one held at a pause");
        s.HeldRound();
    }
}

// The list cannot be turned into an undo list and the put-back fails too:
// the next start must still put the older package back (never leave a mix,
// never install the failed run's package).
TEST(CommitFault, UndoListNotWrittenAndPutBackFailing) {
    if (!StraceMissing().empty()) GTEST_SKIP() << StraceMissing();
    ForBothForms("double faults", [](const Form& form) {
        Bench b(form.intoOut, Older::Whole);
        const std::vector<Call> calls = b.Record();
        const Shape s = CheckShape(calls, b, true);
        const int syncs = CountOf(calls, s.firstRename, "fsync", false);
        int i = 0;
        for (int k : {1, 3, 8}) {
            const std::string renames = "inject=rename:error=EIO:when=" + std::to_string(k) + "+";
            const struct {
                const char* what;
                std::string call, when;
            } second[] = {{"the undo list's sync", "fsync", std::to_string(syncs + 1)},
                          // The list's head is written over in place: the one pwrite of a run.
                          {"the undo list's write", "pwrite64", "1"},
                          {"every later write", "pwrite64", "1+"}};
            for (const auto& x : second)
                b.Check({"renames " + std::to_string(k) + " on, and " + x.what,
                         {"-o", "/dev/null", "-e", "trace=rename," + x.call, "-e", renames, "-e",
                          "inject=" + x.call + ":error=EIO:when=" + x.when},
                         true, "", Reason(EIO), Undo::DoneOrLeft},
                        i++);
        }
        return i;
    });
}

}  // namespace
}  // namespace tilmak::test

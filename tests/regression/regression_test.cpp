// Recorded packages: every run of every project in this folder is made again
// with the fresh build and must give the recorded exit status, standard
// output and folder, byte for byte (README.md in this folder).
//
//   regression_test                     compare (what ctest runs)
//   regression_test --with=OPTION       compare, every run that has arguments
//                                       given OPTION too ("--threads=7"): options
//                                       that must not move a byte
//   regression_test --record [NAME...]  write the recordings anew; a NAME
//                                       ("demo-E" or "demo-E/L-OBJ") picks runs
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "support/run_tilmak.h"

namespace tilmak::test {
namespace {

namespace fs = std::filesystem;

const fs::path kRoot = fs::path(TILMAK_SOURCE_DIR) / "tests" / "regression";

bool recording = false;
std::vector<std::string> extraOptions;   // --with

// A folder as relative path ("art/t8e.lbm") to bytes.
using Tree = std::map<std::string, std::string>;

std::string ReadBytes(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

void WriteBytes(const fs::path& p, const std::string& bytes) {
    fs::create_directories(p.parent_path());
    std::ofstream f(p, std::ios::binary | std::ios::trunc);
    f.write(bytes.data(), std::streamsize(bytes.size()));
    if (!f) throw std::runtime_error("cannot write " + p.string());
}

Tree ReadTree(const fs::path& dir) {
    Tree t;
    if (!fs::is_directory(dir)) return t;
    for (const auto& e : fs::recursive_directory_iterator(dir))
        if (e.is_regular_file()) t[fs::relative(e.path(), dir).generic_string()] = ReadBytes(e.path());
    return t;
}

std::vector<std::string> Words(const std::string& text) {
    std::istringstream in(text);
    std::vector<std::string> w;
    for (std::string s; in >> s;) w.push_back(s);
    return w;
}

std::vector<std::string> Lines(const std::string& text) {
    std::istringstream in(text);
    std::vector<std::string> l;
    for (std::string s; std::getline(in, s);)
        if (!s.empty()) l.push_back(s);
    return l;
}

bool EndsWith(const std::string& name, const char* suffix) {
    size_t n = std::strlen(suffix);
    return name.size() >= n && name.compare(name.size() - n, n, suffix) == 0;
}

// The header sources, whose differences are shown line by line.
bool IsText(const std::string& name) { return EndsWith(name, ".H") || EndsWith(name, ".EQU"); }

// The .H and .EQU files carry the time of the run on their fourth line
// ("// TILMAK-ed on Fri Dec 25 03:36:36 2026"); only that time is masked.
std::string MaskDate(const std::string& name, std::string bytes) {
    const char* head = EndsWith(name, ".H") ? "// TILMAK-ed on " : EndsWith(name, ".EQU") ? "; TILMAK-ed on " : nullptr;
    if (!head) return bytes;
    size_t at = 0;
    for (int line = 0; line < 3 && at != std::string::npos; line++) {
        at = bytes.find('\n', at);
        if (at != std::string::npos) at++;
    }
    if (at == std::string::npos || bytes.compare(at, std::strlen(head), head) != 0) return bytes;
    at += std::strlen(head);
    // "%s %s %02d %02d:%02d:%02d %4d": A a letter, 9 a digit.
    static const char shape[] = "Aaa Aaa 99 99:99:99 9999";
    const size_t n = sizeof shape - 1;
    if (bytes.size() < at + n) return bytes;
    for (size_t i = 0; i < n; i++) {
        unsigned char c = static_cast<unsigned char>(bytes[at + i]);
        bool fits = shape[i] == 'A'   ? (c >= 'A' && c <= 'Z')
                    : shape[i] == 'a' ? (c >= 'a' && c <= 'z')
                    : shape[i] == '9' ? (c >= '0' && c <= '9')
                                      : c == static_cast<unsigned char>(shape[i]);
        if (!fits) return bytes;
    }
    bytes.replace(at, n, "Www Mmm dd hh:mm:ss yyyy");
    return bytes;
}

bool SameFile(const std::string& name, const std::string& a, const std::string& b) {
    return MaskDate(name, a) == MaskDate(name, b);
}

// The line of a text around a byte offset, with CR and LF shown.
std::string LineAt(const std::string& text, size_t at) {
    size_t from = at >= text.size() ? text.size() : at;
    while (from > 0 && text[from - 1] != '\n') from--;
    size_t to = text.find('\n', std::min(at, text.size()));
    std::string line = text.substr(from, to == std::string::npos ? std::string::npos : to + 1 - from);
    std::string shown;
    for (char c : line) {
        if (c == '\r') shown += "\\r";
        else if (c == '\n') shown += "\\n";
        else if (c == '\t') shown += "\\t";
        else if (static_cast<unsigned char>(c) < 32) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\x%02x", static_cast<unsigned char>(c));
            shown += buf;
        } else shown += c;
    }
    return shown;
}

// Where two byte strings first differ, for the failure message.
std::string Difference(const std::string& recorded, const std::string& now, bool text) {
    size_t at = 0;
    while (at < recorded.size() && at < now.size() && recorded[at] == now[at]) at++;
    std::ostringstream m;
    m << "first difference at offset " << at << " (recorded " << recorded.size() << " bytes, now " << now.size()
      << ")";
    auto byte = [&](const std::string& s) {
        char buf[16];
        if (at < s.size()) std::snprintf(buf, sizeof buf, "0x%02X", static_cast<unsigned char>(s[at]));
        else std::snprintf(buf, sizeof buf, "the end");
        return std::string(buf);
    };
    m << ": recorded " << byte(recorded) << ", now " << byte(now);
    if (text) m << "\n  recorded line: " << LineAt(recorded, at) << "\n  line now:      " << LineAt(now, at);
    return m.str();
}

// One recorded run: <project>/in is the folder it starts in, <project>/<run>
// holds cmd (the arguments), optionally stdin (the bytes piped in), and the
// recording: status, stdout, out/ (every file the run left that is not in
// in/ as it was) and gone (files of in/ the run removed, one a line).
struct RecordedRun {
    std::string name;   // "demo-E/L-OBJ"
    fs::path project, dir;
};

// What gtest and ctest show as the test's value.
void PrintTo(const RecordedRun& run, std::ostream* os) { *os << run.name; }

std::vector<RecordedRun> Runs() {
    std::vector<RecordedRun> runs;
    if (!fs::is_directory(kRoot)) return runs;
    for (const auto& p : fs::directory_iterator(kRoot)) {
        if (!fs::is_directory(p.path() / "in")) continue;
        for (const auto& r : fs::directory_iterator(p.path()))
            if (fs::is_regular_file(r.path() / "cmd"))
                runs.push_back({p.path().filename().string() + "/" + r.path().filename().string(), p.path(), r.path()});
    }
    std::sort(runs.begin(), runs.end(), [](const RecordedRun& a, const RecordedRun& b) { return a.name < b.name; });
    return runs;
}

// "demo-E/L-OBJ" becomes the test name demo_E_L_OBJ.
std::string Identifier(std::string name) {
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    return name;
}

std::string TestName(const testing::TestParamInfo<RecordedRun>& info) { return Identifier(info.param.name); }

bool Picks(const std::string& want, const RecordedRun& run) {
    return run.name == want || run.name.rfind(want + "/", 0) == 0;
}

// The folder as the recording says the run leaves it.
Tree Expected(const RecordedRun& run) {
    Tree t = ReadTree(run.project / "in");
    for (const std::string& name : Lines(ReadBytes(run.dir / "gone"))) t.erase(name);
    for (auto& [name, bytes] : ReadTree(run.dir / "out")) t[name] = bytes;
    return t;
}

void Record(const RecordedRun& run, const RunResult& r, const Tree& after) {
    const Tree in = ReadTree(run.project / "in");
    const Tree old = ReadTree(run.dir / "out");
    Tree out;
    std::string gone;
    for (const auto& [name, bytes] : after) {
        auto i = in.find(name);
        if (i == in.end() || !SameFile(name, i->second, bytes)) out[name] = bytes;
    }
    for (const auto& [name, bytes] : in)
        if (!after.count(name)) gone += name + "\n";

    int changed = 0;
    for (const auto& [name, bytes] : old)
        if (!out.count(name)) {
            fs::remove(run.dir / "out" / name);
            changed++;
        }
    for (const auto& [name, bytes] : out) {
        auto o = old.find(name);
        // A header source that differs only by its time keeps the old bytes.
        if (o != old.end() && SameFile(name, o->second, bytes)) continue;
        WriteBytes(run.dir / "out" / name, bytes);
        changed++;
    }
    // Folders left empty by removed files go too.
    if (fs::is_directory(run.dir / "out")) {
        std::vector<fs::path> dirs;
        for (const auto& e : fs::recursive_directory_iterator(run.dir / "out"))
            if (e.is_directory()) dirs.push_back(e.path());
        std::sort(dirs.rbegin(), dirs.rend());
        dirs.push_back(run.dir / "out");
        for (const fs::path& d : dirs)
            if (fs::is_empty(d)) fs::remove(d);
    }
    auto put = [&](const char* file, const std::string& bytes) {
        if (bytes.empty()) {
            if (fs::exists(run.dir / file)) changed++;
            fs::remove(run.dir / file);
        } else if (!fs::exists(run.dir / file) || ReadBytes(run.dir / file) != bytes) {
            WriteBytes(run.dir / file, bytes);
            changed++;
        }
    };
    put("status", std::to_string(r.status) + "\n");
    put("stdout", r.out);
    put("gone", gone);
    std::printf("recorded %s: %d file(s) changed\n", run.name.c_str(), changed);
}

class Recorded : public testing::TestWithParam<RecordedRun> {};

TEST_P(Recorded, RunGivesTheRecording) {
    const RecordedRun& run = GetParam();

    TempDir scratch;
    for (const auto& [name, bytes] : ReadTree(run.project / "in")) WriteBytes(fs::path(scratch.path()) / name, bytes);
    std::vector<std::string> args = Words(ReadBytes(run.dir / "cmd"));
    // Before the script's name, the last word; a run without arguments stays so.
    if (!args.empty()) args.insert(args.end() - 1, extraOptions.begin(), extraOptions.end());
    RunResult r = RunTilmak(scratch.path(), args, ReadBytes(run.dir / "stdin"), 120);
    ASSERT_FALSE(r.timedOut) << run.name << ": tilmak did not end";
    ASSERT_GE(r.status, 0) << run.name << ": tilmak was killed by a signal\n" << r.err;
    const Tree after = ReadTree(scratch.path());

    if (recording) {
        Record(run, r, after);
        return;
    }

    ASSERT_TRUE(fs::exists(run.dir / "status")) << run.name << ": no recording yet (run record.sh)";
    EXPECT_EQ(std::to_string(r.status) + "\n", ReadBytes(run.dir / "status")) << run.name << ": exit status";
    const std::string out = ReadBytes(run.dir / "stdout");
    if (r.out != out) ADD_FAILURE() << run.name << ": standard output: " << Difference(out, r.out, true);

    const Tree want = Expected(run);
    for (const auto& [name, bytes] : want) {
        auto got = after.find(name);
        if (got == after.end())
            ADD_FAILURE() << run.name << ": " << name << " is in the recording, but the run left none";
        else if (!SameFile(name, bytes, got->second))
            ADD_FAILURE() << run.name << ": " << name << ": "
                          << Difference(MaskDate(name, bytes), MaskDate(name, got->second), IsText(name));
    }
    for (const auto& [name, bytes] : after)
        if (!want.count(name)) ADD_FAILURE() << run.name << ": the run left " << name << ", which the recording has not";
}

INSTANTIATE_TEST_SUITE_P(Packages, Recorded, testing::ValuesIn(Runs()), TestName);
// A checkout without recordings has nothing to run.
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(Recorded);

}  // namespace
}  // namespace tilmak::test

int main(int argc, char** argv) {
    using namespace tilmak::test;
    testing::InitGoogleTest(&argc, argv);
    std::vector<std::string> names;
    for (int i = 1; i < argc; i++) {
        if (std::strcmp(argv[i], "--record") == 0) recording = true;
        else if (std::strncmp(argv[i], "--with=", 7) == 0) extraOptions.push_back(argv[i] + 7);
        else names.push_back(argv[i]);
    }
    if (recording && !extraOptions.empty()) {
        std::fprintf(stderr, "regression_test: --with is for comparing only\n");
        return 2;
    }
    if (!names.empty() && !recording) {
        std::fprintf(stderr, "regression_test: run names are for --record only\n");
        return 2;
    }
    // The runs named are recorded, no others.
    std::string filter;
    for (const std::string& want : names) {
        bool found = false;
        for (const RecordedRun& run : Runs())
            if (Picks(want, run)) {
                filter += (filter.empty() ? "" : ":") + std::string("*/Recorded.RunGivesTheRecording/") +
                          Identifier(run.name);
                found = true;
            }
        if (!found) {
            std::fprintf(stderr, "regression_test: no recorded run %s\n", want.c_str());
            return 2;
        }
    }
    if (!filter.empty()) GTEST_FLAG_SET(filter, filter);
    return RUN_ALL_TESTS();
}

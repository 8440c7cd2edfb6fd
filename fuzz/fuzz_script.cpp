// The script interpreter on arbitrary scripts: start-up, every keyword, the
// grabbers on real screens, the output stage. Each input is a whole run in
// this process; every run must end through ProgramExit (END, or a stop with
// its message) and touch no memory outside its buffers.
//
// Input: the first line holds command-line words (those that begin with '-'
// or '/'; -PATH= is left out so every screen comes from the run's folder) and
// keys for the pauses, written #<byte> (#9 Tab, #13 Enter, #27 Esc); the rest
// is the script file.
#include <fcntl.h>
#include <unistd.h>

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "core/stop.h"
#include "core/console.h"
#include "core/state.h"
#include "driver/script.h"
#include "driver/startup.h"
#include "platform/keyboard.h"
#include "platform/presenter.h"
#include "presenter/plain.h"
#include "support/display_watcher.h"
#include "support/ilbm_writer.h"

namespace fs = std::filesystem;
using namespace tilmak;

namespace {

std::set<std::string> fixtures;   // the files every run starts with
std::string folder;

void RemoveFolder() {
    std::error_code ec;
    fs::remove_all(folder, ec);
}

void Fixture(const std::string& name, const std::vector<uint8_t>& bytes) {
    test::WriteFile(name, bytes);
    fixtures.insert(name);
}

// A screen whose pixels follow a pattern with some of every colour, so the
// sparse marks, width marks and masks of the grabbers meet both cases.
std::vector<uint8_t> Screen(int width, int height, int planes, bool pbm = false, bool compress = false) {
    test::Picture pic = test::MakePicture(width, height);
    unsigned colours = pbm ? 256u : 1u << planes;
    for (size_t i = 0; i < pic.pixels.size(); i++) {
        size_t x = i % size_t(width), y = i / size_t(width);
        pic.pixels[i] = uint8_t(((x / 3) ^ (y / 5)) * 7 % colours);
        if (x % 16 == 0 && y % 16 == 0) pic.pixels[i] = uint8_t(colours - 1);
    }
    test::IlbmOptions o;
    o.pbm = pbm;
    o.planes = pbm ? 8 : planes;
    o.compress = compress;
    return test::MakeILBM(pic, o);
}

void WriteFixtures() {
    // The example project's screens (IFF and PNG) and data files: real pages of every kind.
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(TILMAK_DEMO_SCREENS, ec))
        if (e.path().extension() == ".LBM" || e.path().extension() == ".PNG") Fixture(e.path().filename(), test::ReadFile(e.path()));
    for (const char* f : {"PAL.BIN", "LEVEL1.MAP", "DEMO.SCR"})
        Fixture(f, test::ReadFile(std::string(TILMAK_SOURCE_DIR) + "/examples/demo/" + f));
    if (fixtures.size() < 10) {
        std::fprintf(stderr, "fuzz_script: no example screens in %s (build the demo_screens target)\n",
                     TILMAK_DEMO_SCREENS);
        std::abort();
    }
    // Screens of odd sizes and depths, with their masks.
    const struct {
        char letter;
        int planes;
    } adapters[] = {{'C', 2}, {'E', 4}, {'V', 8}};
    for (auto a : adapters) {
        std::string l(1, a.letter);
        Fixture("SMALL" + l + ".LBM", Screen(16, 8, a.planes));
        Fixture("SMALLM" + l + ".LBM", Screen(16, 8, a.planes, false, true));
        Fixture("ODD" + l + ".LBM", Screen(40, 37, a.planes, false, true));
        Fixture("ODDM" + l + ".LBM", Screen(40, 37, a.planes));
        Fixture("WIDE" + l + ".LBM", Screen(640, 350, a.planes, false, true));
        Fixture("WIDEM" + l + ".LBM", Screen(640, 350, a.planes));
        Fixture("DEEP" + l + ".LBM", Screen(32, 16, a.planes == 8 ? 4 : 8));
        Fixture("DEEPM" + l + ".LBM", Screen(32, 16, a.planes == 8 ? 4 : 8));
        Fixture("HALFM" + l + ".LBM", Screen(32, 16, a.planes == 8 ? 4 : 8));
        Fixture("HALF" + l + ".LBM", Screen(320, 200, a.planes));
    }
    Fixture("CHUNKYV.LBM", Screen(320, 200, 8, true, true));
    Fixture("CHUNKYMV.LBM", Screen(320, 200, 8, true));
    Fixture("EMPTY.BIN", {});
}

// Every file a run left behind goes, so each run starts from the same folder.
void Clean() {
    std::error_code ec;
    std::vector<fs::path> extra;
    for (const auto& e : fs::directory_iterator(".", ec))
        if (!fixtures.count(e.path().filename())) extra.push_back(e.path());
    for (const fs::path& p : extra) fs::remove_all(p, ec);
}

int FreeFd() {
    int fd = open("/dev/null", O_RDONLY);
    close(fd);
    return fd;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    // The folder changes below: corpus folders and inputs named relative to
    // where the fuzzer was started are made absolute first.
    static std::vector<std::string> absolute;
    absolute.reserve(size_t(*argc));
    for (int a = 1; a < *argc; a++) {
        std::string arg = (*argv)[a];
        if (arg.empty() || arg[0] == '-' || arg[0] == '/') continue;
        absolute.push_back(fs::absolute(arg).string());
        (*argv)[a] = absolute.back().data();
    }
    char tmpl[] = "/tmp/tilmak_fuzz_script_XXXXXX";
    if (!mkdtemp(tmpl) || chdir(tmpl) != 0) std::abort();
    folder = tmpl;
    std::atexit(RemoveFolder);
    WriteFixtures();
    // The program's console on a pipe: plain lines on standard output, here
    // /dev/null.
    int null = open("/dev/null", O_WRONLY);
    if (null < 0 || dup2(null, STDOUT_FILENO) < 0) std::abort();
    close(null);
    static presenter::PlainLines lines(stdout);
    pc::AddPresenter(&lines);
    // Something that looks at the display, so the drawing is fuzzed too.
    static test::DisplayWatcher watcher;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string input(reinterpret_cast<const char*>(data), size);
    size_t nl = input.find('\n');
    std::string first = input.substr(0, nl);
    std::string script = nl == std::string::npos ? std::string() : input.substr(nl + 1);

    std::vector<std::string> args = {"tilmak"};
    std::string keys;
    size_t i = 0;
    while (i < first.size() && args.size() < 20) {
        while (i < first.size() && (first[i] == ' ' || first[i] == '\r')) i++;
        size_t j = first.find(' ', i);
        if (j == std::string::npos) j = first.size();
        std::string w = first.substr(i, j - i);
        i = j;
        if (w.size() > 1 && w[0] == '#') {
            keys += char(std::atoi(w.c_str() + 1));
            continue;
        }
        std::string upper = w;
        for (char& c : upper) c = char(std::toupper(static_cast<unsigned char>(c)));
        if (upper.empty() || (upper[0] != '-' && upper[0] != '/')) continue;
        if (upper.find("PATH") != std::string::npos || upper.compare(0, 2, "--") == 0) continue;
        args.push_back(w);
    }
    args.push_back("--no-window");
    args.push_back("F.SCR");   // last, so no word above can name another script

    Clean();
    {
        FILE* f = std::fopen("F.SCR", "wb");
        if (!f) std::abort();
        if (!script.empty()) std::fwrite(script.data(), 1, script.size(), f);
        std::fclose(f);
    }
    int freeFd = FreeFd();

    ResetAll();
    ResetConsole();
    ConsoleStartup();
    int pipeFd[2];
    if (pipe(pipeFd) != 0) std::abort();
    if (!keys.empty() && write(pipeFd[1], keys.data(), keys.size()) != ssize_t(keys.size())) std::abort();
    close(pipeFd[1]);
    pc::SetKeySource(pc::KEYS_PIPE, pipeFd[0]);

    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    try {
        StartUp(int(args.size()), argv.data());
        RunScript();
    } catch (const ProgramExit& e) {
        if (e.status != 0 && e.status != 1) std::abort();
    }
    ConsoleShutdown();
    ResetAll();
    ResetConsole();
    close(pipeFd[0]);

    // A file left open by a stop would, run after run, use up the process's files.
    if (FreeFd() != freeFd) {
        std::fprintf(stderr, "fuzz_script: the run left a file open\n");
        std::abort();
    }
    return 0;
}

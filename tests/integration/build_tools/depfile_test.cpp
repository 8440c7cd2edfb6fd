// --depfile=FILE: after a complete run, the package files as targets and
// every file the run read as prerequisites, as make and ninja read them; a
// failed run leaves none. The Makefile rule of docs/build.md, run by real make,
// rebuilds when an input changed and only then.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "project.h"
#include "support/ilbm_writer.h"
#include "support/png_writer.h"
#include "support/run_tilmak.h"
#include "support/tilmak_process.h"

namespace tilmak::test {
namespace {

namespace fs = std::filesystem;

const std::vector<std::string> kArgs = {"-E", "-OFF", "-OBJ", "--depfile=T.d", "T.SCR"};

// The file as it must read: the package in its order (the graphics file
// first), the inputs in the order read, then an empty rule for each input.
std::string Expected(const TempDir& dir, const std::string& folder) {
    std::vector<std::string> order = {"EGAGRAPH.BLD", "EGAHEAD.BLD",  "EGADICT.BLD",  "GFXINFOE.BLD",
                                      "GFXE_BLD.H",   "GFXE_BLD.EQU", "BLDEHEAD.OBJ", "BLDEDICT.OBJ"};
    std::string s;
    for (size_t i = 0; i < order.size(); i++) s += (i ? " \\\n " : "") + folder + order[i];
    s += ":";
    for (const std::string& in : kInputs) s += " \\\n " + RealPath(dir) + "/" + in;
    s += "\n";
    for (const std::string& in : kInputs) s += "\n" + RealPath(dir) + "/" + in + ":\n";
    return s;
}

TEST(Depfile, NamesThePackageAndEveryFileReadAsFoundOnDisk) {
    TempDir dir;
    WriteProject(dir);
    ASSERT_EQ(RunTilmak(dir.path(), kArgs).status, 0);
    EXPECT_EQ(dir.ReadText("T.d"), Expected(dir, ""));
    EXPECT_FALSE(dir.Exists("T.d.tilmak-new"));
}

TEST(Depfile, WithOutGoesIntoThatFolderWithItsPackage) {
    TempDir dir;
    WriteProject(dir);
    fs::create_directory(dir / "gfx");
    ASSERT_EQ(RunTilmak(dir.path(), {"-E", "-OFF", "-OBJ", "--out=gfx", "--depfile=T.d", "T.SCR"}).status, 0);
    EXPECT_FALSE(dir.Exists("T.d"));
    EXPECT_EQ(dir.ReadText("gfx/T.d"), Expected(dir, "gfx/"));
}

// A PNG screen and the --palette file its colours are matched against are
// inputs as the ILBM screens are.
TEST(Depfile, NamesAPngScreenAndThePaletteFile) {
    TempDir dir;
    Picture pic = MakePicture(320, 200);
    for (size_t i = 0; i < pic.pixels.size(); i++) pic.pixels[i] = uint8_t(i % 256);
    const std::vector<uint8_t> palette = DistinctPalette();
    dir.Write("art/titlev.png", ColourPNG(pic, palette));
    dir.Write("colours/game.pal", palette);
    dir.Write("T.SCR", std::string("BEGIN BLD\r\nSTART PIC\r\nLOAD ART\\TITLE\r\nGRAB 0,0,8,8,TITLE\r\nEND\r\n"));
    RunResult r = RunTilmak(dir.path(), {"-V", "-OFF", "--palette=colours/game.pal", "--depfile=T.d", "T.SCR"});
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    const std::string d = dir.ReadText("T.d"), at = RealPath(dir) + "/";
    EXPECT_NE(d.find(" \\\n " + at + "art/titlev.png"), std::string::npos) << d;
    EXPECT_NE(d.find(" \\\n " + at + "colours/game.pal"), std::string::npos) << d;
}

// Every way a run can end without a new package: the file of the run before
// is removed, so make does not take the older package for one made from
// what is there now.
TEST(Depfile, AFailedRunWritesNoneAndRemovesTheOlderOne) {
    struct Case {
        const char* what;
        std::string script;
        std::string option;
    };
    const std::vector<Case> cases = {
        {"an error in the script", kBrokenScript, ""},
        {"a screen gone", kScript, ""},
        {"an option no run takes", kScript, "--threads=0"},
        {"Esc at the first pause", kScript, "ESC"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        WriteProject(dir);
        ASSERT_EQ(RunTilmak(dir.path(), kArgs).status, 0);
        ASSERT_TRUE(dir.Exists("T.d"));
        dir.Write("T.SCR", c.script);
        if (std::string(c.what) == "a screen gone") fs::remove(dir / "art/tilese.lbm");
        std::vector<std::string> args = kArgs;
        std::string keys;
        if (c.option == "ESC") {
            args = {"-E", "-OBJ", "--no-window", "--depfile=T.d", "T.SCR"};
            keys = "\x1b";
        } else if (!c.option.empty()) {
            args.insert(args.begin(), c.option);
        }
        EXPECT_EQ(RunTilmak(dir.path(), args, keys).status, 1);
        EXPECT_FALSE(dir.Exists("T.d"));
        EXPECT_TRUE(dir.Exists("EGAGRAPH.BLD"));   // the older package stays
    }
}

// A file that cannot be written is the run's stop: the build must not go on
// without knowing what the package came from.
TEST(Depfile, ThatCannotBeWrittenStopsTheRun) {
    TempDir dir;
    WriteProject(dir);
    RunResult r = RunTilmak(dir.path(), {"-E", "-OFF", "--depfile=none/T.d", "T.SCR"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(LastLine(r.out), "Couldn't write the dependency file 'none/T.d': No such file or directory!");
    EXPECT_TRUE(dir.Exists("EGAHEAD.BLD"));   // the package itself was complete
    EXPECT_FALSE(dir.Exists("none"));
}

TEST(Depfile, NamesAreEscapedForMakeAndNinja) {
    TempDir dir;
    dir.Write("T.SCR", "BEGIN BLD\r\nEXTERN A,MY DATA$#.BIN\r\nEND\r\n");
    dir.Write("MY DATA$#.BIN", std::string("x"));
    fs::create_directory(dir / "out put");
    ASSERT_EQ(RunTilmak(dir.path(), {"-E", "-OFF", "--out=out put", "--depfile=T.d", "T.SCR"}).status, 0);
    std::string d = dir.ReadText("out put/T.d");
    EXPECT_NE(d.find("out\\ put/EGAHEAD.BLD"), std::string::npos) << d;
    EXPECT_NE(d.find("/MY\\ DATA$$\\#.BIN"), std::string::npos) << d;
}

// ------------------------------------------------------------ real make

int Shell(const std::string& cmd, std::string* out = nullptr) {
    std::string full = cmd + " 2>&1";
    FILE* p = popen(full.c_str(), "r");
    if (!p) return -1;
    char buf[4096];
    std::string text;
    while (size_t n = fread(buf, 1, sizeof buf, p)) text.append(buf, n);
    int status = pclose(p);
    if (out) *out = text;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool HaveMake() { return Shell("command -v make") == 0; }

// The rule of docs/build.md, with the run counted.
std::string Makefile() {
    return std::string("TILMAK := ") + TILMAK_EXE + "\n" +
           "GFX := $(addprefix gfx/,EGAGRAPH.BLD EGAHEAD.BLD EGADICT.BLD GFXINFOE.BLD GFXE_BLD.H GFXE_BLD.EQU)\n"
           "all: $(GFX)\n"
           "$(GFX) &: T.SCR\n"
           "\t@mkdir -p gfx\n"
           "\t@echo run >> runs.log\n"
           "\t$(TILMAK) -E -F -OFF --out=gfx --depfile=tilmak.d T.SCR </dev/null >/dev/null\n"
           "-include gfx/tilmak.d\n";
}

TEST(MakeRule, RebuildsWhenAnInputChangedAndOnlyThen) {
    if (!HaveMake()) GTEST_SKIP() << "no make on this machine";
    TempDir dir;
    WriteProject(dir);
    dir.Write("Makefile", Makefile());
    dir.Write("art/notes.txt", std::string("not read"));
    auto runs = [&] {
        std::string log = dir.ReadText("runs.log");
        return size_t(std::count(log.begin(), log.end(), '\n'));
    };
    auto make = [&] {
        std::string out;
        int status = Shell("make -C '" + dir.path() + "'", &out);
        EXPECT_EQ(status, 0) << out;
        return runs();
    };
    auto touch = [&](const std::string& name) {
        // Past the package's time, on any clock granularity.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        fs::last_write_time(dir / name, fs::file_time_type::clock::now());
    };
    EXPECT_EQ(make(), 1u);
    EXPECT_TRUE(dir.Exists("gfx/EGAGRAPH.BLD"));
    EXPECT_EQ(make(), 1u) << "nothing changed";
    touch("art/tilese.lbm");
    EXPECT_EQ(make(), 2u) << "a screen changed";
    touch("art/tilesme.lbm");
    EXPECT_EQ(make(), 3u) << "a mask screen changed";
    touch("data/level.bin");
    EXPECT_EQ(make(), 4u) << "an external file changed";
    touch("art/notes.txt");
    EXPECT_EQ(make(), 4u) << "a file no run reads changed";
    // Screens the script no longer reads, gone with the same edit: the
    // older file still names them, and make must not stop for want of a rule.
    std::string script = kScript;
    script.replace(script.find("START TILE16M"), std::string::npos, "END\r\n");
    dir.Write("T.SCR", script);
    fs::remove(dir / "art/tilese.lbm");
    fs::remove(dir / "art/tilesme.lbm");
    EXPECT_EQ(make(), 5u) << "the script changed";
    EXPECT_EQ(make(), 5u);
}

// The CMake command of docs/build.md, with both generators that read its DEPFILE.
TEST(CMakeRule, RebuildsWhenAnInputChangedAndOnlyThen) {
    if (Shell("command -v cmake") != 0) GTEST_SKIP() << "no cmake on this machine";
    TempDir dir;
    WriteProject(dir);
    dir.Write("CMakeLists.txt",
              std::string("cmake_minimum_required(VERSION 3.20)\nproject(game NONE)\n") +
                  "set(GFX_DIR ${CMAKE_CURRENT_BINARY_DIR}/gfx)\n"
                  "set(GFX EGAGRAPH.BLD EGAHEAD.BLD EGADICT.BLD GFXINFOE.BLD GFXE_BLD.H GFXE_BLD.EQU)\n"
                  "list(TRANSFORM GFX PREPEND ${GFX_DIR}/)\n"
                  "add_custom_command(\n  OUTPUT ${GFX}\n"
                  "  COMMAND ${CMAKE_COMMAND} -E make_directory ${GFX_DIR}\n"
                  "  COMMAND ${CMAKE_COMMAND} -E echo run >> runs.log\n"
                  "  COMMAND " TILMAK_EXE " -E -F -OFF --out=${GFX_DIR} --depfile=tilmak.d T.SCR\n"
                  "  WORKING_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}\n"
                  "  DEPFILE ${GFX_DIR}/tilmak.d)\n"
                  "add_custom_target(graphics ALL DEPENDS ${GFX})\n");
    std::vector<std::string> generators = {"Unix Makefiles"};
    if (Shell("command -v ninja") == 0) generators.push_back("Ninja");
    for (const std::string& gen : generators) {
        SCOPED_TRACE(gen);
        fs::remove(dir / "runs.log");
        const std::string build = dir / ("build-" + gen.substr(0, 4));
        std::string out;
        ASSERT_EQ(Shell("cmake -S '" + dir.path() + "' -B '" + build + "' -G '" + gen + "'", &out), 0) << out;
        auto runs = [&] {
            std::string o;
            EXPECT_EQ(Shell("cmake --build '" + build + "'", &o), 0) << o;
            std::string log = dir.ReadText("runs.log");
            return size_t(std::count(log.begin(), log.end(), '\n'));
        };
        EXPECT_EQ(runs(), 1u);
        EXPECT_TRUE(PathExists(build + "/gfx/EGAGRAPH.BLD"));
        EXPECT_EQ(runs(), 1u) << "nothing changed";
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        fs::last_write_time(dir / "art/tilesme.lbm", fs::file_time_type::clock::now());
        EXPECT_EQ(runs(), 2u) << "a mask screen changed";
        EXPECT_EQ(runs(), 2u);
    }
}

}  // namespace
}  // namespace tilmak::test

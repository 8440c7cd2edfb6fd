// The window (SDL2) and the PNG files (libpng) are modules that tilmak loads
// only when a run asks for them: found beside the executable and where the
// install puts them, and a missing one is a warning, not a failed run.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "integration/presenter/presenter_support.h"
#if TILMAK_SNAPSHOTS_BUILT
#include "support/png_writer.h"
#endif

namespace tilmak::test {
namespace {

struct Logged {
    int status = -1;
    std::string err;    // standard error
    std::string loads;  // the dynamic loader's report of every file it mapped
};

// exe in dir with args (a shell word list), the loader telling every file it
// maps into ld.PID files of the folder.
Logged RunLogged(const TempDir& dir, const std::string& exe, const std::string& args, const std::string& env = "") {
    Logged r;
    Shell("cd '" + dir.path() + "' && env -u DISPLAY -u WAYLAND_DISPLAY " + env + " LD_DEBUG=files LD_DEBUG_OUTPUT=ld '" +
              exe + "' " + args + " </dev/null >out.txt 2>err.txt",
          &r.status);
    r.err = dir.ReadText("err.txt");
    for (const std::string& f : dir.Files())
        if (f.rfind("ld.", 0) == 0) {
            r.loads += dir.ReadText(f);
            std::filesystem::remove(dir / f);
        }
    return r;
}

bool Maps(const Logged& r, const std::string& file) { return r.loads.find(file) != std::string::npos; }

TEST(Modules, ARunThatShowsNothingMapsNeitherLibrary) {
    // A desktop with --no-window, -OFF on one, and no desktop at all.
    const std::vector<std::pair<std::string, std::string>> runs = {
        {"-E -F T.SCR", ""}, {"-E -F --no-window T.SCR", "DISPLAY=:987"}, {"-E -OFF T.SCR", "DISPLAY=:987"}};
    for (const auto& [args, env] : runs) {
        SCOPED_TRACE(args + " " + env);
        TempDir dir;
        WriteFixture(dir, 'E');
        Logged r = RunLogged(dir, TILMAK_EXE, args, env);
        ASSERT_EQ(r.status, 0) << r.err;
        ASSERT_FALSE(r.loads.empty()) << "the loader reported nothing: " << r.err;
        for (const char* lib : {"libSDL2", "libpng", "tilmak-window.so", "tilmak-png.so"})
            EXPECT_FALSE(Maps(r, lib)) << lib << "\n" << r.loads;
    }
}

// --version says what the build holds without loading it, and --help shows
// nothing that needs a module: neither maps a module nor its library, on a
// desktop too.
TEST(Modules, VersionAndHelpMapNoModule) {
    for (const char* args : {"--version", "--help", "-h"}) {
        SCOPED_TRACE(args);
        TempDir dir;
        Logged r = RunLogged(dir, TILMAK_EXE, args, "DISPLAY=:987");
        ASSERT_EQ(r.status, 0) << r.err;
        ASSERT_FALSE(r.loads.empty()) << "the loader reported nothing: " << r.err;
        for (const char* lib : {"libSDL2", "libpng", "tilmak-window.so", "tilmak-png.so"})
            EXPECT_FALSE(Maps(r, lib)) << lib << "\n" << r.loads;
    }
    // Modules beside it are still named: their files are there to load.
    TempDir dir;
    ASSERT_EQ(RunLogged(dir, TILMAK_EXE, "--version").status, 0);
    const std::string line = dir.ReadText("out.txt");
    EXPECT_NE(line.find(TILMAK_WINDOW_BUILT ? "; window, " : "; no window, "), std::string::npos) << line;
    EXPECT_NE(line.find(TILMAK_SNAPSHOTS_BUILT ? ", PNG snapshots)\n" : ", no PNG snapshots)\n"), std::string::npos)
        << line;
}

// What a run asks for loads its module and its library, and the package is
// the same as without them.
TEST(Modules, TheWindowAndTheSnapshotsLoadTheirModules) {
    TempDir plain;
    WriteFixture(plain, 'E');
    ASSERT_EQ(RunLogged(plain, TILMAK_EXE, "-E -F T.SCR", "SOURCE_DATE_EPOCH=0").status, 0);
    struct Case {
        bool built;
        std::string args, env;
        std::vector<std::string> libs;
    } cases[] = {
        {TILMAK_SNAPSHOTS_BUILT, "-E -F --snapshots=shots T.SCR", "", {"tilmak-png.so", "libpng"}},
        // A desktop that isn't there: the module is loaded, the window can't
        // open. (Sanitizer builds: what SDL's desktop libraries keep is not
        // the program's leak.)
        {TILMAK_WINDOW_BUILT, "-E -F T.SCR", "DISPLAY=:987 ASAN_OPTIONS=detect_leaks=0", {"tilmak-window.so", "libSDL2"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args + " " + c.env);
        if (!c.built) continue;
        TempDir dir;
        WriteFixture(dir, 'E');
        Logged r = RunLogged(dir, TILMAK_EXE, c.args, c.env + " SOURCE_DATE_EPOCH=0");
        ASSERT_EQ(r.status, 0) << r.err;
        for (const std::string& lib : c.libs) EXPECT_TRUE(Maps(r, lib)) << lib << "\n" << r.loads;
        for (const std::string& f : plain.Files()) {
            if (f.find(".txt") == std::string::npos && f.rfind("ld.", 0) != 0) {
                EXPECT_EQ(dir.ReadText(f), plain.ReadText(f)) << f;
            }
        }
    }
    if (!TILMAK_SNAPSHOTS_BUILT) return;
    TempDir dir;
    WriteFixture(dir, 'E');
    ASSERT_EQ(RunLogged(dir, TILMAK_EXE, "-E -F --snapshots=shots T.SCR").status, 0);
    EXPECT_TRUE(dir.Exists("shots/0001-AE.png"));
}

#if TILMAK_SNAPSHOTS_BUILT
// The fixture with its first screen a PNG file, which LOAD finds where the
// .LBM is missing.
void PngFixture(const TempDir& dir) {
    WriteFixture(dir, 'E');
    std::filesystem::remove(dir / "AE.LBM");
    dir.Write("AE.PNG", IndexedPNG(MakePicture(320, 200, 1), 4));
}

TEST(Modules, APngScreenLoadsThePngModule) {
    TempDir dir;
    PngFixture(dir);
    Logged r = RunLogged(dir, TILMAK_EXE, "-E -F T.SCR");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(Maps(r, "tilmak-png.so")) << r.loads;
    EXPECT_TRUE(Maps(r, "libpng")) << r.loads;
}
#endif

// A copy of tilmak with no module beside it and none installed.
TEST(Modules, AMissingModuleIsAWarningAndTheRunGoesOn) {
    for (const char* m : {"tilmak-png.so", "tilmak-window.so"})
        if (std::filesystem::exists(std::filesystem::path(TILMAK_MODULE_DIR) / m))
            GTEST_SKIP() << "installed in " << TILMAK_MODULE_DIR;
    TempDir bin;
    std::filesystem::copy_file(TILMAK_EXE, bin / "tilmak");
    std::filesystem::permissions(bin / "tilmak", std::filesystem::perms::owner_all);
    const std::string exe = bin / "tilmak";
    const std::string looked = "it is not installed (looked in " + bin.path() + ", ";
    struct Case {
        bool built;
        std::string args, env, warning;
    } cases[] = {
        {TILMAK_SNAPSHOTS_BUILT, "-E -F --snapshots=shots T.SCR", "",
         "tilmak: warning: --snapshots needs tilmak-png.so: " + looked},
        {TILMAK_WINDOW_BUILT, "-E -F T.SCR", "DISPLAY=:987", "tilmak: warning: the window needs tilmak-window.so: " + looked},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args + " " + c.env);
        if (!c.built) continue;
        TempDir dir;
        WriteFixture(dir, 'E');
        Logged r = RunLogged(dir, exe, c.args, c.env);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_NE(r.err.find(c.warning), std::string::npos) << r.err;
        EXPECT_NE(r.err.find("); the run goes on without it\n"), std::string::npos) << r.err;
        EXPECT_TRUE(dir.Exists("GFXEINFO.TST") || dir.Exists("GFXINFOE.TST")) << r.err;
        EXPECT_FALSE(dir.Exists("shots"));
    }
#if TILMAK_SNAPSHOTS_BUILT
    {
        // A PNG screen can't be read without it: the run stops at its LOAD.
        TempDir dir;
        PngFixture(dir);
        Logged r = RunLogged(dir, exe, "-E -F T.SCR");
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(dir.ReadText("out.txt").find("The PNG screen 'AE.PNG' needs tilmak-png.so: " + looked),
                  std::string::npos)
            << dir.ReadText("out.txt");
    }
#endif
    TempDir dir;
    RunLogged(dir, exe, "--version");
    EXPECT_NE(dir.ReadText("out.txt").find("; no window, no PNG snapshots)\n"), std::string::npos) << dir.ReadText("out.txt");
    // Files under the modules' names that no loader would take, and one
    // that can't be read: not at hand either.
    bin.Write("tilmak-window.so", "not a library");
    std::filesystem::create_directory(bin / "tilmak-png.so");
    RunLogged(dir, exe, "--version");
    EXPECT_NE(dir.ReadText("out.txt").find("; no window, no PNG snapshots)\n"), std::string::npos) << dir.ReadText("out.txt");
    if (!TILMAK_WINDOW_BUILT) return;
    std::filesystem::remove(bin / "tilmak-window.so");
    std::filesystem::copy_file(std::filesystem::path(TILMAK_EXE).parent_path() / "tilmak-window.so", bin / "tilmak-window.so");
    std::filesystem::permissions(bin / "tilmak-window.so", std::filesystem::perms::none);
    if (::access((bin / "tilmak-window.so").c_str(), R_OK) != 0) {   // root reads it anyway
        RunLogged(dir, exe, "--version");
        EXPECT_NE(dir.ReadText("out.txt").find("; no window, "), std::string::npos) << dir.ReadText("out.txt");
    }
}

// make install with DESTDIR: the installed tilmak finds its modules below
// the staged prefix, relative to itself.
TEST(Modules, InstalledWhereTheLoaderFindsThem) {
    if (!TILMAK_SNAPSHOTS_BUILT) GTEST_SKIP() << "built without libpng";
    TempDir stage;
    int status = -1;
    std::string out = Shell("DESTDIR='" + stage.path() + "' '" TILMAK_CMAKE "' --install '" TILMAK_BUILD_DIR "' 2>&1", &status);
    ASSERT_EQ(status, 0) << out;
    std::string exe;
    for (const auto& e : std::filesystem::recursive_directory_iterator(stage.path()))
        if (e.path().filename() == "tilmak" && e.path().parent_path().filename() == "bin") exe = e.path();
    ASSERT_FALSE(exe.empty()) << out;
    const std::filesystem::path modules = std::filesystem::path(exe).parent_path() / TILMAK_MODULE_RELDIR;
    EXPECT_TRUE(std::filesystem::exists(modules / "tilmak-png.so")) << out;
    TempDir dir;
    WriteFixture(dir, 'E');
    Logged r = RunLogged(dir, exe, "-E -F --snapshots=shots T.SCR");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(Maps(r, (modules / "tilmak-png.so").lexically_normal().string())) << r.loads;
    EXPECT_TRUE(dir.Exists("shots/0001-AE.png"));
}

}  // namespace
}  // namespace tilmak::test

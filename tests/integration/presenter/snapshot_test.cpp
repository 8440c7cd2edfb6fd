// --snapshots=DIR: a PNG of the emulated display at every pause point,
// pixel for pixel what the display memory shows, for every adapter.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <random>

#include "driver/startup.h"
#include "platform/display.h"
#include "platform/presenter.h"
#include "presenter_support.h"

namespace tilmak::test {
namespace {

struct Frame {
    std::string screen;
    std::vector<uint32_t> px;
};

// What a snapshot must show: the display at a pause point where a screen has
// been loaded and the display changed since the last one.
class Record : public pc::Presenter {
public:
    void PausePoint(std::string_view screen) override {
        if (screen.empty() || pc::displayChanges == lastChanges) return;
        std::vector<uint32_t> px = pc::DisplayToRGB();
        if (px.empty()) return;
        lastChanges = pc::displayChanges;
        frames.push_back({std::string(screen.substr(0, screen.find('.'))), px});
    }
    std::vector<Frame> frames;
    uint32_t lastChanges = ~0u;
};

std::vector<Frame> RunInProcess(const TempDir& dir, char adapter) {
    std::string old = std::filesystem::current_path();
    std::filesystem::current_path(dir.path());
    ResetAll();
    Record record;
    pc::AddPresenter(&record);
    std::string a0 = "tilmak", a1 = std::string("-") + adapter, a2 = "-F", a3 = "T.SCR";
    char* argv[] = {a0.data(), a1.data(), a2.data(), a3.data(), nullptr};
    int status = TilmakMain(4, argv);
    pc::RemovePresenter(&record);
    ResetAll();
    std::filesystem::current_path(old);
    EXPECT_EQ(status, 0);
    return record.frames;
}

class Snapshots : public testing::TestWithParam<char> {};

TEST_P(Snapshots, OnePerPausePointPixelForPixel) {
    if (!HaveTool("pngtopnm")) GTEST_SKIP() << "pngtopnm (netpbm) is not installed";
    char adapter = GetParam();
    TempDir expectDir, runDir;
    WriteFixture(expectDir, adapter);
    WriteFixture(runDir, adapter);
    std::vector<Frame> expect = RunInProcess(expectDir, adapter);
    ASSERT_EQ(expect.size(), 2u);  // the second LOAD and the end of the section

    RunResult r = RunTilmak(runDir.path(), {std::string("-") + adapter, "-F", "--snapshots=shots", "T.SCR"});
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    std::vector<std::string> files;
    for (const auto& e : std::filesystem::directory_iterator(runDir / "shots")) files.push_back(e.path().filename());
    std::sort(files.begin(), files.end());
    std::string screenB = std::string("B") + adapter;
    std::string screenA = std::string("A") + adapter;
    ASSERT_EQ(files, (std::vector<std::string>{"0001-" + screenA + ".png", "0002-" + screenB + ".png"}));
    EXPECT_EQ(expect[0].screen, screenA);
    EXPECT_EQ(expect[1].screen, screenB);
    for (size_t i = 0; i < files.size(); i++) {
        Rgb img = ReadImage(runDir / ("shots/" + files[i]));
        ASSERT_EQ(img.width, 320) << files[i];
        ASSERT_EQ(img.height, 200) << files[i];
        size_t differ = 0;
        for (size_t p = 0; p < img.px.size(); p++) differ += img.px[p] != expect[i].px[p];
        EXPECT_EQ(differ, 0u) << files[i];
    }
    // The first snapshot shows both pictures side by side, the second one the
    // wide picture: the top-left block differs from the background.
    Rgb first = ReadImage(runDir / ("shots/" + files[0]));
    EXPECT_NE(first.px[0], first.px[199 * 320 + 319]);
    // Output files are the same without snapshots.
    TempDir plainDir;
    WriteFixture(plainDir, adapter);
    RunResult plain = RunTilmak(plainDir.path(), {std::string("-") + adapter, "-F", "T.SCR"});
    ASSERT_EQ(plain.status, 0);
    for (const std::string& f : plainDir.Files()) {
        bool dated = f.find(".H") != std::string::npos || f.find(".EQU") != std::string::npos;  // carry the time
        if (!dated) {
            EXPECT_EQ(plainDir.Read(f), runDir.Read(f)) << f;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Adapters, Snapshots, testing::Values('C', 'E', 'V'));

// A snapshot that cannot be written (its name taken by a link to /dev/full,
// and a display busy enough that libpng's own writes fail) is reported; the
// run goes on and the next snapshot is written.
TEST(SnapshotsFailing, AFullTargetIsReportedAndTheRunGoesOn) {
    if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
    TempDir dir;
    Picture noise = MakePicture(320, 200);
    std::mt19937 rng(5);
    for (uint8_t& px : noise.pixels) px = uint8_t(rng() & 15);
    dir.Write("NE.LBM", MakeILBM(noise));
    dir.Write("T.SCR", "BEGIN TST\r\nSTART PIC\r\nLOAD N\r\nGRAB 0,0,20,12,NOISE\r\n"
                       "LOAD N\r\nGRAB 0,0,1,1,DOT\r\nEND\r\n");
    std::filesystem::create_directories(dir / "shots");
    std::filesystem::create_symlink("/dev/full", dir / "shots/0001-NE.png");
    RunResult r = RunTilmak(dir.path(), {"-E", "-F", "--snapshots=shots", "T.SCR"});
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_NE(r.err.find("TILMAK: cannot write snapshot shots/0001-NE.png\n"), std::string::npos) << r.err;
    EXPECT_TRUE(std::filesystem::is_character_file("/dev/full"));
    ASSERT_TRUE(dir.Exists("shots/0002-NE.png"));
    if (HaveTool("pngtopnm")) {
        Rgb img = ReadImage(dir / "shots/0002-NE.png");
        EXPECT_EQ(img.width, 320);
        EXPECT_EQ(img.height, 200);
    }
}

TEST(SnapshotsOff, NoSnapshotsWithoutTheOption) {
    TempDir dir;
    WriteFixture(dir, 'E');
    RunResult r = RunTilmak(dir.path(), {"-E", "-F", "T.SCR"});
    ASSERT_EQ(r.status, 0);
    EXPECT_FALSE(dir.Exists("shots"));
    for (const std::string& f : dir.Files()) EXPECT_EQ(f.find(".png"), std::string::npos) << f;
}

}  // namespace
}  // namespace tilmak::test

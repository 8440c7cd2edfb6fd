// The window under Xvfb: it shows the grabbed items in their colours, and
// Tab, Enter and Esc typed into it drive the run. Every wait is for what the
// window or the run's files show, with a bound no busy machine reaches.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "presenter_support.h"

namespace tilmak::test {
namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kBound = std::chrono::seconds(120);

// Waits until done() holds, at most kBound.
template <class P>
bool WaitUntil(P done) {
    for (auto deadline = Clock::now() + kBound;; std::this_thread::sleep_for(std::chrono::milliseconds(50))) {
        if (done()) return true;
        if (Clock::now() >= deadline) return false;
    }
}

class Window : public testing::Test {
protected:
    void SetUp() override {
        for (const char* tool : {"Xvfb", "xdotool", "import", "pngtopnm"})
            if (!HaveTool(tool)) GTEST_SKIP() << tool << " is not installed";
        std::string file = dir / "display.txt";
        // timeout: the server goes away even if this test is killed first.
        xvfb = std::atoi(Shell("timeout 900 Xvfb -displayfd 1 -screen 0 800x600x24 -nolisten tcp > '" + file +
                               "' 2>/dev/null & echo $!").c_str());
        WaitUntil([&] {
            std::string d = dir.ReadText("display.txt");
            if (!d.empty() && d.back() == '\n') display = ":" + d.substr(0, d.size() - 1);
            return !display.empty();
        });
        ASSERT_FALSE(display.empty()) << "Xvfb did not start";
        WriteFixture(dir, 'E');
    }
    void TearDown() override {
        if (!window.empty()) Shell(X() + "timeout 60 xdotool key --window " + window + " Escape 2>/dev/null");
        if (running) WaitUntil([&] { return dir.Exists("rc.txt"); });
        if (xvfb > 0) kill(xvfb, SIGTERM);
    }
    // Sanitizer builds: the desktop libraries SDL loads (and unloads at its
    // end) keep a few allocations; they are not the program's leaks.
    std::string X() const { return "DISPLAY=" + display + " ASAN_OPTIONS=detect_leaks=0 "; }
    // Starts tilmak with args; waits for its window. Its process id and
    // then its exit status appear whole in pid.txt and rc.txt.
    void Start(const std::string& args) {
        running = true;
        Shell("(cd '" + dir.path() + "' && { " + X() + "'" TILMAK_EXE "' " + args +
              " </dev/null >out.txt 2>&1 & echo $! >pid.new; mv pid.new pid.txt; wait $!; echo $? >rc.new; mv rc.new rc.txt; "
              "}) >/dev/null 2>&1 &");
        window = Shell(X() + "timeout 120 xdotool search --sync --name '^TILMAK' 2>/dev/null | head -1");
        while (!window.empty() && window.back() == '\n') window.pop_back();
        ASSERT_FALSE(window.empty()) << "no window";
        ASSERT_TRUE(WaitUntil([&] { return dir.Exists("pid.txt"); }));
        pid = std::atoi(dir.ReadText("pid.txt").c_str());
    }
    // At a pause, waiting for a key typed into the window.
    bool AtAWaitingPause() const { return pid > 0 && WaitsForKey(pid); }
    Rgb Shot() {
        std::string file = dir / "shot.png";
        Shell(X() + "timeout 60 import -window " + window + " '" + file + "' 2>/dev/null");
        return ReadImage(file);
    }
    static uint32_t Pixel(const Rgb& img, int x, int y) {
        if (x >= img.width || y >= img.height) return 0xFFFFFFFFu;
        return img.px[size_t(y) * size_t(img.width) + size_t(x)];
    }
    // The first pause: both pictures stacked at the top left, each display
    // pixel two window pixels wide and high; the program waits for a key.
    bool WaitForPictures() {
        return WaitUntil([&] {
            Rgb img = Shot();
            return Pixel(img, 10, 10) == 0x00AA00 && Pixel(img, 60, 70) == 0xFFFFFF && AtAWaitingPause();
        });
    }
    std::string Title() {
        std::string t = Shell(X() + "timeout 60 xdotool getwindowname " + window + " 2>/dev/null");
        while (!t.empty() && t.back() == '\n') t.pop_back();
        return t;
    }
    // A pause that waits for a key, with its title.
    bool WaitForTitle(const std::string& title) {
        return WaitUntil([&] { return Title() == title && AtAWaitingPause(); });
    }
    void Key(const std::string& key) {
        Shell(X() + "timeout 60 xdotool windowfocus " + window + " 2>/dev/null; " + X() + "timeout 60 xdotool key " + key);
    }
    int WaitForEnd() {
        WaitUntil([&] { return dir.Exists("rc.txt"); });
        running = false;
        window.clear();
        std::string rc = dir.ReadText("rc.txt");
        return rc.empty() ? -1 : std::atoi(rc.c_str());
    }
    size_t Snapshots() {
        size_t n = 0;
        if (std::filesystem::exists(dir / "shots"))
            for (const auto& e : std::filesystem::directory_iterator(dir / "shots")) n += e.path().extension() == ".png";
        return n;
    }
    TempDir dir;
    int xvfb = 0;
    pid_t pid = 0;
    std::string display, window;
    bool running = false;
};

TEST_F(Window, ShowsTheStackedItemsInTheirColours) {
    Start("-E T.SCR");
    ASSERT_TRUE(WaitForPictures());
    Rgb img = Shot();
    EXPECT_EQ(img.width, 640);
    EXPECT_EQ(img.height, 400);
    // LEFT (green) from x 0, RIGHT (colour 15 beside it) from x 24; below
    // and right of them the cleared display.
    EXPECT_EQ(Pixel(img, 0, 0), 0x00AA00u);
    EXPECT_EQ(Pixel(img, 47, 79), 0x00AA00u);
    EXPECT_EQ(Pixel(img, 48, 0), 0xFFFFFFu);
    EXPECT_EQ(Pixel(img, 95, 79), 0xFFFFFFu);
    EXPECT_EQ(Pixel(img, 96, 0), 0x000000u);
    EXPECT_EQ(Pixel(img, 0, 80), 0x000000u);
    Key("Escape");
    EXPECT_EQ(WaitForEnd(), 1);
}

// The title and, while a pause waits, a caption on the bottom text row say
// what is shown and what the keys do.
TEST_F(Window, TitleAndCaptionSayWhatAPauseShows) {
    const std::string keys = "any key: go on, Enter: no more pauses, Tab: display off, Esc: stop";
    Start("-E T.SCR");
    ASSERT_TRUE(WaitForPictures());
    ASSERT_TRUE(WaitForTitle("TILMAK - PIC from AE.LBM - 2 pictures grabbed - " + keys)) << Title();
    // The caption's first cell holds the P of PIC, black on grey; the row's
    // end is grey, where the display had the cleared black.
    Rgb img = Shot();
    int ink = 0, paper = 0;
    for (int y = 384; y < 400; y++)
        for (int x = 0; x < 8; x++) {
            uint32_t p = Pixel(img, x, y);
            ink += p == 0x000000u;
            paper += p == 0xAAAAAAu;
        }
    EXPECT_GT(ink, 0);
    EXPECT_GT(paper, ink);
    EXPECT_EQ(Pixel(img, 639, 399), 0xAAAAAAu);
    EXPECT_EQ(Pixel(img, 639, 383), 0x000000u);   // above it, the display
    Key("x");
    ASSERT_TRUE(WaitForTitle("TILMAK - PIC from BE.LBM - 1 picture grabbed - " + keys)) << Title();
    Key("x");
    EXPECT_EQ(WaitForEnd(), 0);
}

TEST_F(Window, TabTurnsTheDisplayOff) {
    Start("-E --snapshots=shots T.SCR");
    ASSERT_TRUE(WaitForPictures());
    Key("Tab");
    // The run then goes to its end without waiting (the status screen shows
    // in the window only for that moment; its drawing is tested on its own).
    EXPECT_EQ(WaitForEnd(), 0);
    // No pause waited after the Tab, and only the first was drawn: one snapshot.
    EXPECT_EQ(Snapshots(), 1u);
    EXPECT_NE(dir.ReadText("out.txt").find("Grabbing from PIC - BE.LBM"), std::string::npos) << dir.ReadText("out.txt");
}

TEST_F(Window, EnterSkipsTheRestOfTheSectionsPauses) {
    Start("-E --snapshots=shots T.SCR");
    ASSERT_TRUE(WaitForPictures());
    Key("Return");
    // The pause at the end of the section does not wait; the display stays
    // on, but the second screen is neither cleared nor drawn: one snapshot.
    EXPECT_EQ(WaitForEnd(), 0);
    EXPECT_EQ(Snapshots(), 1u);
    EXPECT_EQ(dir.ReadText("out.txt").find("Grabbing from"), std::string::npos);
}

TEST_F(Window, EscAborts) {
    Start("-E T.SCR");
    ASSERT_TRUE(WaitForPictures());
    Key("Escape");
    EXPECT_EQ(WaitForEnd(), 1);
    std::string out = dir.ReadText("out.txt");
    EXPECT_EQ(out.substr(out.size() >= 16 ? out.size() - 16 : 0), "TILMAK ABORTED!\n");
    EXPECT_FALSE(dir.Exists("PIC.TMP"));
}

// A watch keeps its window from run to run, the same one showing each new
// grab; Esc typed into it while the watch waits ends the watch (status 0).
TEST_F(Window, StaysOpenAcrossTheRunsOfAWatch) {
    Start("-E -F --watch T.SCR");
    auto runs = [&] {
        std::string out = dir.ReadText("out.txt");
        size_t n = 0;
        for (size_t at = out.find(" ok: "); at != std::string::npos; at = out.find(" ok: ", at + 1)) n++;
        return n;
    };
    auto waitForRuns = [&](size_t n) {
        WaitUntil([&] { return runs() >= n; });
        return runs();
    };
    ASSERT_EQ(waitForRuns(1), 1u) << dir.ReadText("out.txt");
    const std::string first = window;
    dir.Write("AE.LBM.new", FixtureScreen('E'));
    std::filesystem::rename(dir / "AE.LBM.new", dir / "AE.LBM");
    ASSERT_EQ(waitForRuns(2), 2u) << dir.ReadText("out.txt");
    std::string now = Shell(X() + "timeout 60 xdotool search --name '^TILMAK' 2>/dev/null");
    EXPECT_EQ(now, first + "\n");
    Key("Escape");
    EXPECT_EQ(WaitForEnd(), 0) << dir.ReadText("out.txt");
}

TEST_F(Window, NoWindowWithOffOrNoWindow) {
    for (const char* args : {"-E -OFF T.SCR", "-E --no-window T.SCR"}) {
        std::filesystem::remove(dir / "rc.txt");
        Shell("cd '" + dir.path() + "' && " + X() + "'" TILMAK_EXE "' " + args + " </dev/null >out.txt 2>&1; echo $? >rc.txt");
        EXPECT_EQ(dir.ReadText("rc.txt"), "0\n") << args;
        // Nothing could be pressed in a window: the pauses went on by themselves.
        EXPECT_EQ(Shell(X() + "xdotool search --name '^TILMAK' 2>/dev/null"), "") << args;
    }
}

}  // namespace
}  // namespace tilmak::test

// What LOAD and GRAB do to the display: the clear and the mask background
// of a LOAD (none with the display off; Enter at a pause stops the clearing
// but not the mask background), and the tone while a GRAB draws.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "core/stop.h"
#include "core/state.h"
#include "driver/script.h"
#include "core/settings.h"
#include "driver/startup.h"
#include "grab/primitives.h"
#include "platform/display.h"
#include "platform/keyboard.h"
#include "platform/presenter.h"
#include "platform/speaker.h"
#include "platform/textscreen.h"
#include "support/ilbm_writer.h"
#include "support/run_tilmak.h"

namespace tilmak::test {
namespace {

constexpr uint8_t OLD = 0x77;   // what the display held before the LOAD

void FillDisplay() {
    std::memset(pc::segB800, OLD, sizeof pc::segB800);
    for (auto& p : pc::planes) std::memset(p, OLD, sizeof p);
    std::memset(pc::vgaLinear, OLD, sizeof pc::vgaLinear);
}

bool All(const uint8_t* from, size_t n, uint8_t value) {
    return std::all_of(from, from + n, [value](uint8_t b) { return b == value; });
}

// The display as the key check at the end of the section saw it: the run
// then stops at the end of the script, which puts the text screen back.
struct Seen {
    uint8_t b800[0x8000];
    uint8_t planes[4][0x10000];
    uint8_t vga[0x10000];
    uint8_t mapMask;
    int16_t screenColor;
    int16_t skip;
    std::string row25, window;   // text rows: the last, and the message window's
    pc::TextWindowStruct textWindow;
    bool displayAsFilled;        // the display holds OLD throughout, as FillDisplay left it
} seen;
// At every key check: the stacking position, the mask colour and the next
// random number, which a display nobody watches must leave as they are.
std::vector<std::string> trail;
int enterAt = 0;    // the key check at which two Enter keys are pressed
int refillAt = 0;   // the key check at which the display is filled with OLD again
int checks = 0;

void AtKeyCheck() {
    if (++checks == refillAt) FillDisplay();
    std::memcpy(seen.b800, pc::segB800, sizeof seen.b800);
    std::memcpy(seen.planes, pc::planes, sizeof seen.planes);
    std::memcpy(seen.vga, pc::vgaLinear, sizeof seen.vga);
    seen.mapMask = pc::seqMapMask;
    seen.screenColor = ScreenColor;
    seen.skip = SkipToStart;
    seen.row25 = pc::TextRowString(25, 1, 80);
    seen.window.clear();
    for (int row = 8; row <= 19; row++) seen.window += pc::TextRowString(row, 2, 78) + "\n";
    seen.textWindow = pc::textWindow;
    seen.displayAsFilled = All(pc::segB800, 16384, OLD) && All(pc::vgaLinear, sizeof pc::vgaLinear, OLD);
    for (auto& p : pc::planes) seen.displayAsFilled = seen.displayAsFilled && All(p, sizeof p, OLD);
    trail.push_back(std::to_string(globalx) + "," + std::to_string(globaly) + "," + std::to_string(globalmaxh) +
                    " colour " + std::to_string(ScreenColor) + " rand " + std::to_string(std::rand()));
    // The next pause drops the one waiting and reads the other.
    if (enterAt > 0 && --enterAt == 0) {
        pc::PushKey(pc::KeyFromByte(13));
        pc::PushKey(pc::KeyFromByte(13));
    }
}

// The tone of a GRAB: while fonts, pictures and sprites are cut out and
// drawn; stopped before a tile page is.
struct Tone {
    bool on;
    uint32_t changes;   // display writes so far
};
std::vector<Tone> tones;

// What the run tells a presenter: its pause points and the tone.
class Watch : public pc::Presenter {
public:
    void PausePoint(const pc::PauseView&) override {
        if (armed) AtKeyCheck();
    }
    void Speaker(bool on, int) override { tones.push_back({on, pc::displayChanges}); }
    bool ReadsDisplay() const override { return looks; }
    bool armed = false;   // from the end of start-up on
    bool looks = true;    // it reads the display, as a window or snapshots do
};

// Start-up, the display filled with OLD, then the script; the exit status.
class LoadRun {
public:
    LoadRun() {
        ResetAll();
        enterAt = refillAt = 0;
        pc::AddPresenter(&watch_);
    }
    ~LoadRun() {
        pc::RemovePresenter(&watch_);
        ResetAll();
    }
    int Run(std::vector<std::string> args, const std::string& script) {
        dir.Write("T.SCR", script);
        args.insert(args.begin(), "tilmak");
        args.push_back("T.SCR");
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        try {
            StartUp(int(args.size()), argv.data());
            std::srand(7);   // the same sequence in every run
            trail.clear();
            FillDisplay();
            ScreenColor = -1;
            checks = 0;
            watch_.armed = true;
            RunScript();
        } catch (const ProgramExit& e) {
            return e.status;
        }
        return -1;
    }
    ScratchDir dir;
    Watch watch_;
};

void WriteScreens(TempDir& dir, char format) {
    IlbmOptions o;
    o.planes = format == 'C' ? 2 : format == 'E' ? 4 : 8;
    std::vector<uint8_t> screen = MakeILBM(MakePicture(320, 200, 1), o);
    dir.Write(std::string("A") + format + ".LBM", screen);
    dir.Write(std::string("AM") + format + ".LBM", screen);
}

TEST(LoadDisplay, ClearedWithTheDisplayOn) {
    struct Case {
        char format;
        bool off;
    } cases[] = {{'C', false}, {'E', false}, {'V', false}, {'C', true}, {'E', true}, {'V', true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(1, c.format) + (c.off ? " -OFF" : ""));
        LoadRun run;
        WriteScreens(run.dir, c.format);
        std::vector<std::string> args = {std::string("-") + c.format, "-F"};
        if (c.off) args.push_back("-OFF");
        // The script runs out after the LOAD: nothing is drawn after it.
        EXPECT_EQ(run.Run(args, "BEGIN X\r\nSTART PIC\r\nLOAD A\r\nSTART PIC\r\n"), 1);
        ASSERT_FALSE(lbmscreen.empty());
        uint8_t want = c.off ? OLD : 0;
        switch (c.format) {
        case 'C':
            // With the display off B800h holds the text screen.
            if (!c.off) {
                EXPECT_TRUE(All(seen.b800, 16384, 0));
            }
            break;
        case 'E':
            for (int p = 0; p < 4; p++) {
                EXPECT_TRUE(All(seen.planes[p], 8000, want)) << p;
                EXPECT_EQ(seen.planes[p][8000], OLD) << p;
            }
            break;
        default:
            EXPECT_TRUE(All(seen.vga, 64000, want));
            EXPECT_EQ(seen.vga[64000], OLD);
        }
        EXPECT_EQ(seen.screenColor, -1);
        // What is being grabbed: at the foot of the screen, or in the
        // message window when the display is off.
        std::string what = std::string("PIC - A") + c.format + ".LBM";
        if (c.off) {
            EXPECT_NE(seen.window.find("Grabbing from " + what + "\n"), std::string::npos) << seen.window;
        } else {
            EXPECT_EQ(seen.row25, what);
            EXPECT_EQ(seen.window.find("PIC"), std::string::npos) << seen.window;
        }
        EXPECT_EQ(seen.textWindow.left, 2);
        EXPECT_EQ(seen.textWindow.top, 8);
        EXPECT_EQ(seen.textWindow.right, 78);
        EXPECT_EQ(seen.textWindow.bottom, 19);
    }
}

void CheckMaskBackground(char format) {
    switch (format) {
    case 'C':
        EXPECT_TRUE(All(seen.b800, 16384, 0xAA));
        break;
    case 'E':
        ASSERT_GE(seen.screenColor, 1);
        ASSERT_LE(seen.screenColor, 15);
        EXPECT_EQ(seen.mapMask, seen.screenColor);
        for (int p = 0; p < 4; p++) {
            // The clear before it leaves the other planes at 0.
            EXPECT_TRUE(All(seen.planes[p], 8000, (seen.screenColor >> p) & 1 ? 0xFF : 0)) << p;
            EXPECT_EQ(seen.planes[p][8000], OLD) << p;
        }
        break;
    default: {
        uint8_t first = seen.vga[0];
        EXPECT_EQ(first % 16, 0);
        EXPECT_GE(first, 16);
        EXPECT_LE(first, 208);
        for (int k = 0; k < 16; k++) EXPECT_TRUE(All(seen.vga + k * 3840, 3840, uint8_t(first + k))) << k;
        EXPECT_TRUE(All(seen.vga + 61440, 2560, 0));   // the last 8 lines: cleared only
        EXPECT_EQ(seen.screenColor, -1);
    }
    }
}

TEST(LoadDisplay, MaskBackgroundForMaskedTypes) {
    for (char format : {'C', 'E', 'V'}) {
        for (const char* type : {"PICM", "TILE16M", "ALT8M", "SPRITES", "FONTM"}) {
            SCOPED_TRACE(std::string(1, format) + " " + type);
            LoadRun run;
            WriteScreens(run.dir, format);
            EXPECT_EQ(run.Run({std::string("-") + format, "-F"},
                              std::string("BEGIN X\r\nSTART ") + type + "\r\nLOAD A\r\nSTART PIC\r\n"),
                      1);
            ASSERT_FALSE(maskscreen.empty());
            CheckMaskBackground(format);
        }
    }
}

TEST(LoadDisplay, NoMaskBackgroundWithTheDisplayOff) {
    for (char format : {'C', 'E', 'V'}) {
        SCOPED_TRACE(format);
        LoadRun run;
        WriteScreens(run.dir, format);
        EXPECT_EQ(run.Run({std::string("-") + format, "-OFF"}, "BEGIN X\r\nSTART PICM\r\nLOAD A\r\nSTART PIC\r\n"), 1);
        ASSERT_FALSE(maskscreen.empty());
        EXPECT_FALSE(All(seen.b800, 4000, 0xAA));   // the text screen, not the CGA background
        for (int p = 0; p < 4; p++) EXPECT_TRUE(All(seen.planes[p], 8000, OLD)) << p;
        EXPECT_TRUE(All(seen.vga, 64000, OLD));
        EXPECT_EQ(seen.screenColor, -1);
    }
}

TEST(LoadDisplay, EnterAtAPauseStopsTheClearingButNotTheMaskBackground) {
    struct Case {
        const char* type;
        bool enter;
    } cases[] = {{"TILE8", false}, {"TILE8", true}, {"TILE8M", false}, {"TILE8M", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.type) + (c.enter ? " Enter" : ""));
        LoadRun run;
        WriteScreens(run.dir, 'E');
        enterAt = c.enter ? 1 : 0;
        refillAt = 2;   // the second LOAD finds the display drawn on
        // The pause before the second LOAD (a GRAB was made) reads the Enter.
        EXPECT_EQ(run.Run({"-E"}, std::string("BEGIN X\r\nSTART ") + c.type + "\r\nLOAD A\r\nGRAB 1\r\nLOAD A\r\nSTART PIC\r\n"),
                  1);
        EXPECT_EQ(seen.skip, c.enter ? 1 : 0);
        ASSERT_GT(Data[std::string(c.type) == "TILE8M" ? 3 : 2].num, 0);
        if (std::string(c.type) == "TILE8M") {
            if (!c.enter) {
                CheckMaskBackground('E');
            } else {
                // Not cleared first: the other planes keep what they held.
                ASSERT_GE(seen.screenColor, 1);
                ASSERT_LE(seen.screenColor, 15);
                for (int p = 0; p < 4; p++)
                    EXPECT_TRUE(All(seen.planes[p], 8000, (seen.screenColor >> p) & 1 ? 0xFF : OLD)) << p;
            }
        } else {
            for (int p = 0; p < 4; p++) EXPECT_TRUE(All(seen.planes[p], 8000, c.enter ? OLD : 0)) << p;
        }
    }
}

// A GRAB sounds the tone while fonts, pictures and sprites are cut out and
// drawn, and stops it before a tile page is drawn.
TEST(GrabDisplay, TheToneSoundsWhileItemsAreDrawnExceptTiles) {
    struct Case {
        const char* type;
        const char* grab;
        bool drawnWithTone;
    } cases[] = {
        {"TILE16", "GRAB\r\n", false},
        {"ALT8M", "GRAB\r\n", false},
        {"PIC", "GRAB 0,0,2,2,P\r\n", true},
        {"PICM", "GRAB 0,0,2,2,P\r\n", true},
        {"SPRITES", "GRAB 0,0,2,2,0,0,0,0,S\r\n", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        LoadRun run;
        WriteScreens(run.dir, 'E');
        tones.clear();
        int status = run.Run({"-E", "-F"}, std::string("BEGIN X\r\nSTART ") + c.type + "\r\nLOAD A\r\n" + c.grab);
        EXPECT_EQ(status, 1);   // the script runs out
        ASSERT_GE(tones.size(), 2u);
        ASSERT_TRUE(tones[0].on);
        ASSERT_FALSE(tones[1].on);
        EXPECT_EQ(tones[1].changes > tones[0].changes, c.drawnWithTone);
        EXPECT_GT(pc::speakerStarts, 1);   // the stop sounds it too
        EXPECT_FALSE(pc::speakerOn);
    }
}

// Every file of the package in dir, by name.
std::map<std::string, std::string> PackageFiles(const TempDir& dir) {
    std::map<std::string, std::string> files;
    for (const auto& e : std::filesystem::directory_iterator(dir.path())) {
        std::string name = e.path().filename().string();
        if (name != "T.SCR" && name.find(".LBM") == std::string::npos) files[name] = dir.ReadText(name);
    }
    return files;
}

// With nothing that reads the display installed (plain lines only: a pipe,
// -F, no window, no snapshots) nothing is drawn, and every file, the random
// sequence, the mask colour and the stacking position are what they are when
// the display is watched.
TEST(GrabDisplay, UnwatchedNothingIsDrawnAndNothingElseChanges) {
    const std::string script =
        "BEGIN X\r\nSTART FONT\r\nLOAD A\r\nGRAB 4,8,65\r\n"
        "START PICM\r\nLOAD A\r\nGRAB 0,0,2,2,P\r\n"
        "START SPRITES\r\nLOAD A\r\nGRAB 0,0,2,2,0,0,0,0,S\r\nGRAB 2,0,3,2,0,0,0,0,T\r\n"
        "START ALT8M\r\nLOAD A\r\nGRAB 36\r\nSTART TILE16\r\nLOAD A\r\nGRAB 18\r\nEND\r\n";
    setenv("SOURCE_DATE_EPOCH", "0", 1);
    for (char format : {'C', 'E', 'V'}) {
        for (bool stacking : {true, false}) {
            SCOPED_TRACE(std::string(1, format) + (stacking ? "" : " -NS"));
            std::map<std::string, std::string> files[2];
            std::vector<std::string> trails[2];
            for (bool looks : {true, false}) {
                LoadRun run;
                run.watch_.looks = looks;
                WriteScreens(run.dir, format);
                // The mask opaque in rows 4 to 11 only: the sprites lose rows
                // above and below, which a watched display marks with bands.
                IlbmOptions o;
                o.planes = format == 'C' ? 2 : format == 'E' ? 4 : 8;
                Picture mask = MakePicture(320, 200, format == 'C' ? 3 : format == 'E' ? 15 : 255);
                for (int y = 4; y < 12; y++)
                    for (int x = 0; x < 320; x++) mask.pixels[size_t(y) * 320 + size_t(x)] = 0;
                run.dir.Write(std::string("AM") + format + ".LBM", MakeILBM(mask, o));
                std::vector<std::string> args = {std::string("-") + format, "-F"};
                if (!stacking) args.push_back("-NS");
                ASSERT_EQ(run.Run(args, script), 0);
                files[looks] = PackageFiles(run.dir);
                trails[looks] = trail;
                if (!looks) EXPECT_TRUE(seen.displayAsFilled);
                else EXPECT_FALSE(seen.displayAsFilled);
            }
            EXPECT_GE(files[true].size(), 6u);
            EXPECT_TRUE(files[true] == files[false]);
            EXPECT_GE(trails[true].size(), 10u);
            EXPECT_EQ(trails[true], trails[false]);
        }
    }
    unsetenv("SOURCE_DATE_EPOCH");
}

}  // namespace
}  // namespace tilmak::test

// What LOAD and GRAB do to the display: the clear and the mask background
// of a LOAD (none with the display off; Enter at a pause stops the clearing
// but not the mask background), and the tone while a GRAB draws.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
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
} seen;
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
    // The next pause drops the one waiting and reads the other.
    if (enterAt > 0 && --enterAt == 0) {
        pc::PushKey(pc::KeyFromByte(13));
        pc::PushKey(pc::KeyFromByte(13));
    }
}

bool All(const uint8_t* from, size_t n, uint8_t value) {
    return std::all_of(from, from + n, [value](uint8_t b) { return b == value; });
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
    void PausePoint(std::string_view) override {
        if (armed) AtKeyCheck();
    }
    void Speaker(bool on, int) override { tones.push_back({on, pc::displayChanges}); }
    bool armed = false;   // from the end of start-up on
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

private:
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

}  // namespace
}  // namespace tilmak::test

// What the installed presenters are told, and when: they start with the
// console, hear nothing once it is reset, and get what they show passed in.
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "console_fixture.h"
#include "driver/pause.h"

namespace tilmak::test {

// Every notification as a word, with what came with it.
class Recorder : public pc::Presenter {
public:
    void Start() override { log.push_back("start"); }
    void Stdout(std::string_view text) override { log.push_back("stdout " + std::string(text)); }
    void Line(std::string_view text) override { log.push_back("line " + std::string(text)); }
    void GraphicsOn() override { log.push_back("graphics"); }
    void PausePoint(const pc::PauseView& v) override { log.push_back("pause " + pc::PauseCaption(v, 200)); }
    void Speaker(bool on, int hz) override { log.push_back(on ? "tone " + std::to_string(hz) : "tone off"); }
    void Shutdown() override { log.push_back("shutdown"); }
    std::vector<std::string> log;
};

class Presenters : public ConsoleTest {
protected:
    void TearDown() override {
        pc::RemovePresenter(&recorder);
        ConsoleTest::TearDown();
    }
    Recorder recorder;
};

TEST_F(Presenters, StartWithTheConsoleAndHearNothingOnceItIsReset) {
    pc::AddPresenter(&recorder);
    pc::PresentLine("before");
    EXPECT_TRUE(recorder.log.empty());
    cprintf("A\r\n");
    EXPECT_EQ(recorder.log, (std::vector<std::string>{"start", "line A"}));

    ResetConsole();
    pc::PresentLine("after the reset");
    EXPECT_EQ(recorder.log.size(), 2u);
    cprintf("B\r\n");
    EXPECT_EQ(recorder.log, (std::vector<std::string>{"start", "line A", "start", "line B"}));
    EXPECT_EQ(Output(), "A\nB\n");   // the plain lines, told as often
}

TEST_F(Presenters, OneAddedWhileTheyRunStartsAtOnce) {
    cprintf("A\r\n");
    pc::AddPresenter(&recorder);
    EXPECT_EQ(recorder.log, (std::vector<std::string>{"start"}));
}

TEST_F(Presenters, WhatTheyShowComesWithTheNotification) {
    pc::AddPresenter(&recorder);
    settext();
    StdPrintf("OUT\n");
    videomode(4);
    videomode(7);   // no mode of the program's: nothing happens
    std::strcpy(picname, "ART\\TILESE.LBM");
    KeyCheck(false);
    picname[0] = 0;
    pc::SpeakerOn(1500);
    pc::SpeakerOff();
    pc::SpeakerOff();   // already off: no second end
    ConsoleShutdown();
    EXPECT_EQ(recorder.log, (std::vector<std::string>{"start", "stdout OUT\n", "graphics",
                                                      "pause FONT from ART\\TILESE.LBM - 0 fonts grabbed",
                                                      "tone 1500", "tone off", "shutdown"}));
}

// A pause tells what the display shows: the items grabbed since the screen's
// LOAD, in the section's words, and whether the program waits for a key.
TEST_F(Presenters, APauseTellsWhatIsShownAndWhetherItWaits) {
    pc::AddPresenter(&recorder);
    cprintf("A");
    type = TILE16TYPE;
    Data[TILE16DATA].num = 20;  // from an earlier screen
    picname[0] = 0;
    KeyCheck(true);             // the LOAD's key check, before the screen is read
    std::strcpy(picname, "TILESE.LBM");
    Data[TILE16DATA].num = 164;
    ScreenPause();
    KeyCheck(false);
    SkipToStart = 1;
    ScreenPause();
    SkipToStart = 0;
    type = PICTYPE;             // START PIC: the display still shows the tiles
    KeyCheck(true);
    std::strcpy(picname, "PICSE.LBM");
    Data[PICDATA].num = 1;
    ScreenPause();
    noshow = 1;
    KeyCheck(false);
    std::string keys(pc::PAUSEKEYS);
    EXPECT_EQ(recorder.log, (std::vector<std::string>{
                                "start", "pause TILE16",
                                "pause TILE16 from TILESE.LBM - 144 tiles grabbed - " + keys,
                                "pause TILE16 from TILESE.LBM - 144 tiles grabbed",
                                "pause TILE16 from TILESE.LBM - 144 tiles grabbed",
                                "pause TILE16 from TILESE.LBM - 144 tiles grabbed",
                                "pause PIC from PICSE.LBM - 1 picture grabbed - " + keys,
                                "pause the status screen"}));
    picname[0] = 0;
}

// The caption fits the line it is given: the keys shorten first, then the
// screen's name.
TEST(PauseCaption, FitsItsWidth) {
    pc::PauseView v{"ART\\TILESE.LBM", "TILE16", "tile", 144, false, true};
    struct { size_t width; std::string line; } cases[] = {
        {200, "TILE16 from ART\\TILESE.LBM - 144 tiles grabbed - " + std::string(pc::PAUSEKEYS)},
        {80, "TILE16 ART\\TILESE.LBM: 144 tiles  Key:on Enter:no pauses Tab:off Esc:stop"},
        {50, "TILE16 AR  Key:on Enter:no pauses Tab:off Esc:stop"},
        {20, "Key:on Enter:no paus"},
    };
    for (const auto& c : cases) {
        std::string line = pc::PauseCaption(v, c.width);
        EXPECT_LE(line.size(), c.width);
        EXPECT_EQ(line, c.line) << c.width;
    }
    v.waits = false;
    EXPECT_EQ(pc::PauseCaption(v, 6), "TILE16");
}

// One that leaves during a notification (a window closed by the user at
// the end) does not keep the others from hearing it.
TEST_F(Presenters, OneThatRemovesItselfLeavesTheOthersTold) {
    struct Leaving : pc::Presenter {
        void Shutdown() override { pc::RemovePresenter(this); }
    } leaving;
    pc::AddPresenter(&leaving);
    pc::AddPresenter(&recorder);
    cprintf("A");
    ConsoleShutdown();
    EXPECT_FALSE(pc::HasPresenter(&leaving));
    EXPECT_EQ(recorder.log.back(), "shutdown");
    EXPECT_EQ(Output(), "A\n");
}

// A presenter the user types into (the window): a wait for a key lasts as
// long as it can take keys, and takes the key typed into it.
TEST_F(Presenters, AWaitForAKeyTakesTheKeysOfAPresenterTypedInto) {
    struct Typed : pc::Presenter {
        bool TakeEvents(int) override {
            if (++calls == 5) pc::PushKey({27, 1});
            return open;
        }
        int calls = 0;
        bool open = true;
    } typed;
    pc::AddPresenter(&typed);
    FlushKeyboard();
    EXPECT_EQ(pc::ReadKey().ch, 27);
    EXPECT_GE(typed.calls, 5);

    // Closed, it keeps no one waiting: no key source, a plain key at once.
    typed.open = false;
    typed.calls = 100;
    EXPECT_EQ(pc::ReadKey().ch, pc::PLAINKEY.ch);
    pc::RemovePresenter(&typed);
}

}  // namespace tilmak::test

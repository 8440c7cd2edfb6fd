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
    void PausePoint(std::string_view screen) override { log.push_back("pause " + std::string(screen)); }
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
    EXPECT_EQ(recorder.log, (std::vector<std::string>{"start", "stdout OUT\n", "graphics", "pause ART\\TILESE.LBM",
                                                      "tone 1500", "tone off", "shutdown"}));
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

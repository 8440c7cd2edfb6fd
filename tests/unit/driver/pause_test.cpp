#include <signal.h>
#include <unistd.h>

#include "core/stop.h"
#include "driver/pause.h"
#include "platform/signals.h"
#include "unit/core/console_fixture.h"

namespace tilmak::test {

// Start-up as the program leaves it: graphics on, status screen prepared.
class Pause : public ConsoleTest {
protected:
    void SetUp() override {
        ConsoleTest::SetUp();
        Prepare();
    }
    void Prepare() {
        ConsoleShutdown();
        ResetAll();
        format = 'E';
        settext();
        videomode(4);  // EGA, mode 0Dh
        textcolor(14);
        textbackground(1);
        DispStatusScreen();
    }
    // Runs f; the exit status if it stopped, -1 if it returned.
    template <class F>
    int Run(F f) {
        try {
            f();
        } catch (const ProgramExit& e) {
            return e.status;
        }
        return -1;
    }
    static bool Waiting() {
        pc::Key k;
        return pc::KeyWaiting(&k);
    }
};

TEST_F(Pause, KeysAtAPause) {
    struct Case {
        pc::Key key;
        int status;
        bool displayOff, skip;
    } cases[] = {
        {{9, 15}, -1, true, false},
        {{13, 28}, -1, false, true},
        {{27, 1}, 1, false, false},
        {{'x', 45}, -1, false, false},
        {{10, 28}, -1, false, false},  // Ctrl+Enter is not Enter
        {{0, 15}, -1, false, false},   // only the character code counts
    };
    for (const Case& c : cases) {
        Prepare();
        pc::PushKey({'.', 52});  // typed ahead: thrown away
        pc::PushKey(c.key);
        EXPECT_EQ(Run([] { ScreenPause(); }), c.status) << int(c.key.ch);
        EXPECT_EQ(noshow != 0, c.displayOff) << int(c.key.ch);
        EXPECT_EQ(fastgrab != 0, c.displayOff) << int(c.key.ch);
        EXPECT_EQ(pc::biosMode, c.displayOff || c.status == 1 ? 0x03 : 0x0D) << int(c.key.ch);
        EXPECT_EQ(SkipToStart != 0, c.skip) << int(c.key.ch);
        if (c.status == 1) {
            EXPECT_EQ(Text(1, 24, 15), "TILMAK ABORTED!");
        }
        if (c.displayOff) {
            EXPECT_EQ(Ch(1, 1), 0xC9);
            EXPECT_EQ(Text(46, 5, 3), "EGA");
        }
        EXPECT_FALSE(Waiting());
    }
}

TEST_F(Pause, AKeyTypedAheadIsThrownAwayBeforeTheWait) {
    pc::PushKey({27, 1});  // typed during the grab
    pc::PushKey({13, 28});
    EXPECT_EQ(Run([] { ScreenPause(); }), -1);
    EXPECT_TRUE(SkipToStart);
}

TEST_F(Pause, AfterEnterThePauseDoesNotWait) {
    SkipToStart = 1;
    pc::PushKey({'a', 30});
    pc::PushKey({27, 1});
    EXPECT_EQ(Run([] { ScreenPause(); }), -1);
    // The first key is removed as always; the Esc is left for the key check.
    pc::Key k;
    ASSERT_TRUE(pc::KeyWaiting(&k));
    EXPECT_EQ(k.scan, 1);
    EXPECT_EQ(Run([] { KeyCheck(false); }), 1);
}

TEST_F(Pause, WithNoKeySourceAPauseGoesOn) {
    EXPECT_EQ(Run([] { ScreenPause(); }), -1);
    EXPECT_EQ(noshow, 0);
    EXPECT_EQ(SkipToStart, 0);
}

TEST_F(Pause, KeyCheckLooksWithoutTaking) {
    pc::PushKey({'q', 16});
    EXPECT_EQ(Run([] { KeyCheck(false); }), -1);
    EXPECT_TRUE(Waiting());
    EXPECT_EQ(noshow, 0);
    EXPECT_EQ(pc::biosMode, 0x0D);
    pc::FlushTypeAhead();
    // Esc goes by the scan code, whatever the character.
    pc::PushKey({0, 1});
    EXPECT_EQ(Run([] { KeyCheck(false); }), 1);
}

TEST_F(Pause, TabWaitingAtAKeyCheckTurnsTheDisplayOffOnce) {
    pc::PushKey({9, 15});
    KeyCheck(false);
    EXPECT_EQ(noshow, 1);
    EXPECT_EQ(fastgrab, 1);
    EXPECT_EQ(pc::biosMode, 3);
    EXPECT_TRUE(Waiting());  // still there outside a LOAD
    // Later Tabs change nothing: the screen is not drawn again.
    window(2, 8, 78, 19);
    cprintf("progress");
    KeyCheck(false);
    pc::PushKey({9, 15});
    pc::PushKey({9, 15});
    EXPECT_EQ(Run([] { ScreenPause(); }), -1);
    EXPECT_EQ(Text(2, 8, 8), "progress");
}

TEST_F(Pause, DisplayOffAtALoadEmptiesTheKeyboard) {
    pc::PushKey({9, 15});
    pc::PushKey({27, 1});
    KeyCheck(true);
    EXPECT_EQ(noshow, 1);
    EXPECT_FALSE(Waiting());
    // At a pause of a LOAD as well.
    Prepare();
    pc::PushKey({'.', 52});  // removed before the wait
    pc::PushKey({9, 15});
    pc::PushKey({27, 1});
    EXPECT_EQ(Run([] { ScreenPause(true); }), -1);
    EXPECT_EQ(noshow, 1);
    EXPECT_FALSE(Waiting());
}

// A stop signal is an Esc that no pause, flush or skipped pause takes away.
TEST_F(Pause, AStopSignalStopsAsEscDoes) {
    struct Case {
        const char* what;
        void (*check)();
        bool skip;
    } cases[] = {
        {"pause", [] { ScreenPause(); }, false},
        {"pause after Enter, then the key check", [] { ScreenPause(); KeyCheck(false); }, true},
        {"key check at a LOAD", [] { FlushKeyboard(); KeyCheck(true); }, false},
    };
    for (const Case& c : cases) {
        Prepare();
        SkipToStart = c.skip;
        pc::PushKey({'a', 30});
        pc::stopSignal = SIGTERM;
        EXPECT_EQ(Run(c.check), 1) << c.what;
        EXPECT_EQ(Text(1, 24, 15), "TILMAK ABORTED!") << c.what;
        pc::stopSignal = 0;
    }
}

TEST_F(Pause, DisplayOffDoesNothingWhenItIsOff) {
    noshow = 1;
    settext();
    cprintf("kept");
    DisplayOff(true);
    EXPECT_EQ(Text(1, 1, 4), "kept");
    EXPECT_EQ(fastgrab, 0);
}

// Keys from a pipe, one per pause.
using Keyboard = ConsoleTest;

TEST_F(Keyboard, PipedKeysDriveThePauses) {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    ASSERT_EQ(write(fds[1], "\r\t", 2), 2);
    close(fds[1]);
    pc::SetKeySource(pc::KEYS_PIPE, fds[0]);
    settext();
    videomode(8);
    DispStatusScreen();
    ScreenPause();
    EXPECT_EQ(SkipToStart, 1);
    SkipToStart = 0;
    ScreenPause();
    EXPECT_EQ(noshow, 1);
    EXPECT_EQ(pc::biosMode, 3);
    SkipToStart = 0;
    ScreenPause();  // end of input: goes on
    pc::CloseKeySource();
    close(fds[0]);
}

}  // namespace tilmak::test

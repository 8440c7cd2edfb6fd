#include "driver/pause.h"

#include "core/console.h"
#include "core/settings.h"
#include "core/state.h"
#include "core/stop.h"
#include "platform/keyboard.h"
#include "platform/presenter.h"

namespace tilmak {

void DisplayOff(bool atLoad) {
    if (noshow) return;
    settext();
    DispStatusScreen();
    noshow = 1;
    fastgrab = 1;
    if (atLoad) FlushKeyboard();
}

void ScreenPause(bool atLoad) {
    ConsoleStartup();
    // The display as the user sees it while the program waits.
    pc::PresentPausePoint(picname);
    pc::Key key;
    if (pc::KeyWaiting(&key)) pc::ReadKey();
    if (SkipToStart) return;
    key = pc::ReadKey();
    switch (key.ch) {
    case 9:
        DisplayOff(atLoad);
        break;
    case 13:
        SkipToStart = 1;
        break;
    case 27:
        errout("TILMAK ABORTED!");
    default:
        break;
    }
}

void KeyCheck(bool atLoad) {
    ConsoleStartup();
    pc::PresentPausePoint(picname);
    pc::Key key;
    if (!pc::KeyWaiting(&key)) return;
    if (key.scan == 1) errout("TILMAK ABORTED!");
    if (key.scan == 15) DisplayOff(atLoad);
}

}  // namespace tilmak

#include "driver/pause.h"

#include "core/console.h"
#include "core/settings.h"
#include "core/state.h"
#include "core/stop.h"
#include "platform/keyboard.h"
#include "platform/presenter.h"
#include "store/databuffer.h"

namespace tilmak {

// The section of the current screen and its item count when the screen was
// loaded: what was grabbed since is what the display shows. A START between
// changes type before the next LOAD.
static grabtype loadedType = FONTTYPE;
static int loadedAt = 0;

static void TellPausePoint(bool waits) {
    grabtype t = picname[0] ? loadedType : type;
    datakind kind = newtype[t];
    pc::PauseView view;
    view.screen = picname;
    const std::string section = SectionWord(t);
    view.section = section;
    // "masked 16x16 tile" is a tile.
    std::string_view title = datakinds[kind].title;
    view.item = title.substr(title.rfind(' ') + 1);
    view.items = picname[0] ? Data[kind].num - loadedAt : 0;
    view.statusScreen = noshow != 0;
    view.waits = waits;
    pc::PresentPausePoint(view);
}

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
    TellPausePoint(!SkipToStart);
    pc::Key key;
    if (pc::KeyWaiting(&key)) pc::ReadKey();
    if (SkipToStart) return;
    CloseTmpAppends();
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
    TellPausePoint(false);
    // A LOAD's key check comes before its screen is read.
    if (atLoad) {
        loadedType = type;
        loadedAt = Data[newtype[type]].num;
    }
    pc::Key key;
    if (!pc::KeyWaiting(&key)) return;
    if (key.scan == 1) errout("TILMAK ABORTED!");
    if (key.scan == 15) DisplayOff(atLoad);
}

}  // namespace tilmak

/*
 * Carries the program's screen calls to the pc layer, which keeps the text screen and presents it.
 * A typical call runs pc::BeforeShowing, then ConsoleStartup, which starts the presenters once and
 * draws any counter still held back, and only then changes the screen and asks for an update.
 * Counters that come too fast wait in a single slot, so whatever changes the screen, its colours
 * or its window must empty that slot first to keep the order of the calls. EndConsole closes a
 * run, and ResetConsole puts the shared state back to its start.
 */
#include "core/console.h"

#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <string>

#include "core/location.h"
#include "core/settings.h"
#include "core/state.h"
#include "core/statusimage.h"
#include "platform/display.h"
#include "platform/keyboard.h"
#include "platform/presenter.h"
#include "platform/speaker.h"
#include "platform/textscreen.h"

namespace tilmak {

static bool consoleStarted = false;

// The counter not drawn yet, and when the last one was.
struct WaitingCounter {
    bool waiting = false;
    int x = 0, y = 0, value = 0;
    std::string text;
};
static WaitingCounter counter;
// Moves only when CounterXY draws a value itself; a held counter drawn through DrawCounter leaves
// it alone.
static std::chrono::steady_clock::time_point counterDrawn;
static constexpr std::chrono::milliseconds COUNTERGAP{5};

static void DrawCounter() {
    if (!counter.waiting) return;
    // Cleared before drawing because gotoxy and cprintf both come back here through
    // ConsoleStartup; with the flag still set they would recurse without end.
    counter.waiting = false;
    gotoxy(counter.x, counter.y);
    cprintf("%d", counter.value);
}

void ConsoleStartup() {
    if (!consoleStarted) {
        consoleStarted = true;
        // What main installed takes the terminal now.
        pc::StartPresenters();
    }
    DrawCounter();
}

void CounterXY(int x, int y, int value) {
    const auto now = std::chrono::steady_clock::now();
    // The text serves only for its length. With 100 waiting, a 99 at the same place is one digit
    // short, so 100 is drawn first and the screen ends up as it would without any waiting.
    std::string text = std::to_string(value);
    // A new value may stand in for the waiting one only where it covers it.
    if (counter.waiting && (counter.x != x || counter.y != y || text.size() < counter.text.size())) DrawCounter();
    // Less than 5 ms after the last direct drawing the value is only stored. It appears with the
    // next call that reaches DrawCounter, at the latest in EndConsole.
    if (now - counterDrawn < COUNTERGAP) {
        counter = WaitingCounter{true, x, y, value, std::move(text)};
        return;
    }
    // The new value covers the one held, which must be dropped before gotoxy, or ConsoleStartup
    // would still draw it.
    counter.waiting = false;
    counterDrawn = now;
    gotoxy(x, y);
    cprintf("%d", value);
}

static void Shown() { pc::PresentUpdate(false); }

// ------------------------------------------------------------ display modes

void settext() {
    pc::BeforeShowing();
    ConsoleStartup();
    pc::TextFinishLine();
    pc::SetBiosMode(0x03);
    pc::TextModeChanged();
    Shown();
}

void videomode(int planes) {
    pc::BeforeShowing();
    // The plane count picks the row: 2 gives mode 0x04, 4 gives 0x0D and 8 gives 0x13. Any other
    // count returns with the mode unchanged.
    int mode = -1;
    for (const AdapterStruct& a : adapters)
        if (a.planes == planes) mode = a.mode;
    if (mode < 0) return;
    ConsoleStartup();
    pc::TextFinishLine();
    pc::SetBiosMode(mode);
    pc::TextModeChanged();
    pc::PresentGraphicsOn();
    Shown();
}

// ----------------------------------------------------------- console calls

void window(int left, int top, int right, int bottom) {
    pc::BeforeShowing();
    // A held counter's coordinates were given under the old window, so it is drawn before the
    // window changes.
    ConsoleStartup();
    pc::TextWindow(left, top, right, bottom);
}

void gotoxy(int x, int y) {
    pc::BeforeShowing();
    ConsoleStartup();
    pc::TextGotoXY(x, y);
    Shown();
}

// The counter waiting is drawn in the colours it was given in.
void textcolor(int color) {
    pc::BeforeShowing();
    DrawCounter();
    pc::TextColor(color);
}
void textbackground(int color) {
    pc::BeforeShowing();
    DrawCounter();
    pc::TextBackground(color);
}

void clrscr() {
    pc::BeforeShowing();
    ConsoleStartup();
    pc::TextClrScr();
    Shown();
}

void clreol() {
    pc::BeforeShowing();
    ConsoleStartup();
    pc::TextClrEol();
    Shown();
}

static std::string Format(const char* fmt, va_list args) {
    // The first pass uses up the copy, leaving args fresh for a second pass when the text needs
    // 256 characters or more.
    va_list copy;
    va_copy(copy, args);
    char small[256];
    int n = std::vsnprintf(small, sizeof small, fmt, copy);
    va_end(copy);
    // A failed conversion gives an empty string, so the callers return 0 here, not printf's
    // negative value.
    if (n < 0) return std::string();
    if (size_t(n) < sizeof small) return std::string(small, size_t(n));
    std::string s(size_t(n) + 1, '\0');
    std::vsnprintf(s.data(), s.size(), fmt, args);
    s.resize(size_t(n));
    return s;
}

// While the output stage reports in the message window, the two lengths on
// the status screen follow its progress; UpdateWindow prints the totals at
// the same places when it is done.
static uint32_t shownOld = 0, shownCurrent = 0;

static void ShowProgress() {
    if (!pc::statusScreenUp || !pc::InTextMode()) return;
    const pc::TextWindowStruct& w = pc::textWindow;
    // Only the message window that DispStatusScreen sets last lets the lengths through; under any
    // other window those places may show something else.
    if (w.left != 2 || w.top != 8 || w.right != 78 || w.bottom != 19) return;
    uint32_t o = uint32_t(oldlen), c = uint32_t(currentlen);
    if (o == shownOld && c == shownCurrent) return;
    shownOld = o;
    shownCurrent = c;
    char text[16];
    std::snprintf(text, sizeof text, "%lu", (unsigned long)o);
    // Not cprintf, which would call this function again.
    pc::TextPutString(30, 21, text, pc::textAttr);
    std::snprintf(text, sizeof text, "%lu", (unsigned long)c);
    pc::TextPutString(64, 21, text, pc::textAttr);
}

int cprintf(const char* fmt, ...) {
    pc::BeforeShowing();
    ConsoleStartup();
    va_list args;
    va_start(args, fmt);
    std::string s = Format(fmt, args);
    va_end(args);
    pc::TextWrite(s.data(), s.size());
    ShowProgress();
    Shown();
    return int(s.size());
}

int StdPrintf(const char* fmt, ...) {
    pc::BeforeShowing();
    ConsoleStartup();
    va_list args;
    va_start(args, fmt);
    std::string s = Format(fmt, args);
    va_end(args);
    pc::TextFinishLine();
    pc::PresentStdout(s);
    pc::TtyWrite(s.data(), s.size());
    pc::PresentUpdate(true);
    return int(s.size());
}

// ------------------------------------------------------------ status screen

void DispStatusScreen() {
    pc::BeforeShowing();
    ConsoleStartup();
    pc::TextCopyImage(StatusImage.data());
    pc::statusScreenUp = true;
    shownOld = shownCurrent = 0;
    // The full window makes the positions below count from the screen's corner, and it keeps
    // ShowProgress quiet during these cprintf calls.
    window(1, 1, 80, 25);
    gotoxy(43, 4);
    cprintf("%s", VERSION_TEXT);
    gotoxy(46, 5);
    cprintf("%cGA", format);
    window(2, 8, 78, 19);
    Shown();
}

// --------------------------------------------------------------- keyboard

void FlushKeyboard() {
    pc::BeforeShowing();
    ConsoleStartup();
    pc::FlushTypeAhead();
}

// -------------------------------------------------------------- lifecycle

static void EndConsole(bool lastRun) {
    // A counter still waiting needs the presenters, so it is drawn before they end.
    DrawCounter();
    pc::TextFinishLine();
    pc::SpeakerOff();
    if (lastRun) pc::PresentShutdown();
    else pc::PresentRunEnd();
    pc::CloseKeySource();
    std::fflush(stdout);
    // Below the screen the terminal has back.
    WriteHeldDiagnostics();
}

void ConsoleShutdown() { EndConsole(true); }
void ConsoleEndRun() { EndConsole(false); }

void ResetConsole() {
    pc::CloseKeySource();
    pc::StopPresenters();
    pc::ResetTextScreen();
    pc::ResetKeyboard();
    pc::ResetSpeaker();
    shownOld = shownCurrent = 0;
    // A waiting counter is dropped here, not drawn; clearing consoleStarted below lets the next
    // call start the presenters again.
    counter = WaitingCounter{};
    counterDrawn = {};
    consoleStarted = false;
}

}  // namespace tilmak

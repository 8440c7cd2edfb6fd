/*
 * Provides a text console with windows, a cursor and display modes on top of the pc platform
 * layer. Calls that show something run ConsoleStartup first, which picks a presenter and a key
 * source once, then they change the text screen and have it presented. DispStatusScreen leaves the
 * message window set, and cprintf keeps the two lengths current while that window is in force.
 * ScreenPause and KeyCheck turn keys into the shared flags noshow, fastgrab and SkipToStart, or
 * into a stop through errout.
 */
#include "driver/console.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <string>

#include "core/settings.h"
#include "core/state.h"
#include "core/stop.h"
#include "driver/script.h"
#include "driver/statusimage.h"
#include "output/finish.h"
#include "platform/display.h"
#include "platform/keyboard.h"
#include "platform/presenter.h"
#include "platform/speaker.h"
#include "platform/terminal.h"
#include "platform/textscreen.h"
#include "store/databuffer.h"

namespace tilmak {

static bool consoleStarted = false;

void ConsoleStartup() {
    if (consoleStarted) return;
    consoleStarted = true;
    // Without automatic start the console gets plain output only, and no key source is set here.
    if (!pc::consoleAutoStart) {
        pc::AddPresenter(&pc::plainPresenter);
        return;
    }
    if (pc::TerminalUsable(STDOUT_FILENO)) {
        pc::AddPresenter(&pc::terminalPresenter);
        pc::StartTerminalScreen();
    } else {
        pc::AddPresenter(&pc::plainPresenter);
    }
    struct stat st;
    // A terminal gives live keys. Any other open descriptor, a redirected file included, is read
    // as a pipe; fstat fails when standard input is closed, and then there are no keys.
    if (isatty(STDIN_FILENO)) pc::SetKeySource(pc::KEYS_TERMINAL, STDIN_FILENO);
    else if (fstat(STDIN_FILENO, &st) == 0) pc::SetKeySource(pc::KEYS_PIPE, STDIN_FILENO);
    else pc::SetKeySource(pc::KEYS_NONE, -1);
}

static void Shown() { pc::PresentUpdate(false); }

// ------------------------------------------------------------ display modes

void settext() {
    ConsoleStartup();
    pc::TextFinishLine();
    pc::SetBiosMode(0x03);
    pc::TextModeChanged();
    Shown();
}

void videomode(int planes) {
    // The BIOS modes with 320x200 pixels: 2 planes select CGA mode 04h, 4 EGA mode 0Dh, 8 VGA mode
    // 13h. Any other count returns before the screen is touched.
    int mode = planes == 2 ? 0x04 : planes == 4 ? 0x0D : planes == 8 ? 0x13 : -1;
    if (mode < 0) return;
    ConsoleStartup();
    pc::TextFinishLine();
    pc::SetBiosMode(mode);
    pc::TextModeChanged();
    // The grab is shown in a window when there is a desktop for one.
    if (pc::consoleAutoStart && !noWindow && !noshow && pc::openWindowHook) pc::openWindowHook();
    Shown();
}

// ----------------------------------------------------------- console calls

void window(int left, int top, int right, int bottom) {
    ConsoleStartup();
    pc::TextWindow(left, top, right, bottom);
}

void gotoxy(int x, int y) {
    ConsoleStartup();
    pc::TextGotoXY(x, y);
    Shown();
}

void textcolor(int color) { pc::TextColor(color); }
void textbackground(int color) { pc::TextBackground(color); }

void clrscr() {
    ConsoleStartup();
    pc::TextClrScr();
    Shown();
}

void clreol() {
    ConsoleStartup();
    pc::TextClrEol();
    Shown();
}

static std::string Format(const char* fmt, va_list args) {
    va_list copy;
    // Formatting uses up an argument list, so the first try works on a copy and args stays fresh
    // for a second one.
    va_copy(copy, args);
    char small[256];
    int n = std::vsnprintf(small, sizeof small, fmt, copy);
    va_end(copy);
    if (n < 0) return std::string();
    // n doesn't count the closing zero: 255 characters still fit the small buffer, 256 take the
    // second pass.
    if (size_t(n) < sizeof small) return std::string(small, size_t(n));
    // One byte more for the zero that vsnprintf writes; the resize below drops it again.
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
    // These are the bounds of the message window that DispStatusScreen sets. UpdateWindow and
    // errout choose other windows, so their own output doesn't trigger a refresh. Change the
    // bounds in both places together.
    if (w.left != 2 || w.top != 8 || w.right != 78 || w.bottom != 19) return;
    uint32_t o = uint32_t(oldlen), c = uint32_t(currentlen);
    if (o == shownOld && c == shownCurrent) return;
    shownOld = o;
    shownCurrent = c;
    char text[16];
    std::snprintf(text, sizeof text, "%lu", (unsigned long)o);
    pc::TextPutString(30, 21, text, pc::textAttr);
    std::snprintf(text, sizeof text, "%lu", (unsigned long)c);
    pc::TextPutString(64, 21, text, pc::textAttr);
}

int cprintf(const char* fmt, ...) {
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
    ConsoleStartup();
    va_list args;
    va_start(args, fmt);
    std::string s = Format(fmt, args);
    va_end(args);
    pc::TextFinishLine();
    pc::PresentStdout(s.data(), s.size());
    pc::TtyWrite(s.data(), s.size());
    pc::PresentUpdate(true);
    return int(s.size());
}

// ------------------------------------------------------------ status screen

void DispStatusScreen() {
    ConsoleStartup();
    pc::TextCopyImage(StatusImage.data());
    pc::statusScreenUp = true;
    // The image just copied has blank length fields. With the remembered values at zero, the next
    // cprintf in the message window draws any length that isn't zero.
    shownOld = shownCurrent = 0;
    window(1, 1, 80, 25);
    gotoxy(43, 4);
    cprintf("%s", VERSION_TEXT);
    gotoxy(46, 5);
    cprintf("%cGA", format);
    window(2, 8, 78, 19);
    Shown();
}

void UpdateWindow() {
    ConsoleStartup();
    window(1, 1, 80, 25);
    // The DOS program's int is 16 bits: these print as signed 16-bit values.
    int16_t chunks = int16_t(numall);
    int16_t sparse = int16_t(allsparse);
    // The product is cut to 16 bits and then read as signed: 9000 tiles give 36000, which shows as
    // -29536.
    int16_t sparseBytes = int16_t(uint16_t(allsparse * 4));
    gotoxy(60, 6);
    cprintf("%d", chunks);
    gotoxy(30, 21);
    cprintf("%lu", (unsigned long)uint32_t(oldlen));
    gotoxy(64, 21);
    cprintf("%lu", (unsigned long)uint32_t(currentlen));
    gotoxy(25, 22);
    cprintf("%d", sparse);
    gotoxy(59, 22);
    cprintf("%d", sparseBytes);
    // The fields are no lines of the message window: plain output gets
    // them with their labels.
    char line[80];
    std::snprintf(line, sizeof line, "Number of graphic chunks:%d", chunks);
    pc::PresentLine(line);
    std::snprintf(line, sizeof line, "Original Length of graphics:%lu", (unsigned long)uint32_t(oldlen));
    pc::PresentLine(line);
    std::snprintf(line, sizeof line, "Compressed length:%lu", (unsigned long)uint32_t(currentlen));
    pc::PresentLine(line);
    std::snprintf(line, sizeof line, "Number of SPARSE tiles:%d", sparse);
    pc::PresentLine(line);
    std::snprintf(line, sizeof line, "SPARSE bytes:%d", sparseBytes);
    pc::PresentLine(line);
    Shown();
}

// -------------------------------------------------------------- fatal stop

void errout(const char* message) {
    ConsoleStartup();
    if (!noshow) {
        settext();
        DispStatusScreen();
    }
    window(1, 1, 79, 24);
    pc::SpeakerOn(1500);
    gotoxy(1, 24);
    StdPrintf("%s", message);
    FlushKeyboard();
    // Has to come before ExitProgram, which throws and so ends this function.
    DeleteTmpFiles();
    pc::SpeakerOff();
    ExitProgram(1);
}

// ---------------------------------------------------------- between screens

void FlushKeyboard() {
    ConsoleStartup();
    pc::FlushTypeAhead();
}

void DisplayOff(bool atLoad) {
    // noshow also marks the work as done, so a second Tab changes nothing.
    if (noshow) return;
    settext();
    DispStatusScreen();
    noshow = 1;
    // With the display off there is nothing to look at, so LOAD skips its pause: LoadKeyword tests
    // this flag.
    fastgrab = 1;
    if (atLoad) FlushKeyboard();
}

void ScreenPause(bool atLoad) {
    ConsoleStartup();
    // The display as the user sees it while the program waits.
    if (pc::pausePointHook) pc::pausePointHook();
    pc::Key key;
    // Drops a key pressed before the pause, so that it doesn't end the wait below at once. This
    // happens even when SkipToStart then skips the wait.
    if (pc::KeyWaiting(&key)) pc::ReadKey();
    if (SkipToStart) return;
    key = pc::ReadKey();
    // Tab (9) turns the display off, Enter (13) makes later pauses return without waiting, Esc
    // (27) stops the run. Any other key just goes on.
    switch (key.ch) {
    case 9:
        DisplayOff(atLoad);
        break;
    case 13:
        SkipToStart = 1;
        break;
    case 27:
        // Needs no break, since errout leaves by an exception.
        errout("TILMAK ABORTED!");
    default:
        break;
    }
}

void KeyCheck(bool atLoad) {
    ConsoleStartup();
    if (pc::pausePointHook) pc::pausePointHook();
    pc::Key key;
    // Unlike ScreenPause this doesn't wait: with no key there, the run goes on.
    if (!pc::KeyWaiting(&key)) return;
    // Scan codes are compared here, not characters: 1 is Esc and 15 is Tab. Enter has no effect at
    // this point.
    if (key.scan == 1) errout("TILMAK ABORTED!");
    if (key.scan == 15) DisplayOff(atLoad);
}

// -------------------------------------------------------------- lifecycle

void ConsoleShutdown() {
    pc::TextFinishLine();
    pc::SpeakerOff();
    pc::PresentShutdown();
    pc::CloseKeySource();
    std::fflush(stdout);
}

void ResetConsole() {
    pc::CloseKeySource();
    // ConsoleStartup adds a presenter at each start, so the old ones have to go or the next run
    // would have them as well.
    pc::ClearPresenters();
    pc::ResetTextScreen();
    pc::ResetKeyboard();
    pc::ResetSpeaker();
    pc::ResetPlainOutput();
    shownOld = shownCurrent = 0;
    // Lets the next console call run ConsoleStartup afresh.
    consoleStarted = false;
}

}  // namespace tilmak

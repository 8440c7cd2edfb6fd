#include "platform/terminal.h"

#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/cp437.h"
#include "platform/display.h"
#include "platform/textscreen.h"

namespace tilmak::pc {

// ---------------------------------------------------------------- raw input

static int rawFd = -1;
static termios savedInput;

// The terminal's own state must come back however the program ends.
static bool screenTaken = false;
static int drawRows = TEXTROWS;

static void WriteAll(const char* s, size_t n) {
    while (n > 0) {
        ssize_t w = write(STDOUT_FILENO, s, n);
        if (w <= 0) return;
        s += w;
        n -= size_t(w);
    }
}

void TerminalRestoreOnSignal() {
    // Only async-signal-safe calls here.
    if (rawFd >= 0) tcsetattr(rawFd, TCSANOW, &savedInput);
    if (screenTaken) {
        // Resetting the scroll region homes the cursor: go below the screen after it.
        static const char reset[] = "\x1b[r\x1b[0m\x1b[?25h\x1b[25;1H\r\n";
        WriteAll(reset, sizeof reset - 1);
    }
}

static void RestoreOnSignal(int sig) {
    TerminalRestoreOnSignal();
    signal(sig, SIG_DFL);
    raise(sig);
}

static void RestoreAtExit() {
    TerminalRestore();
    if (screenTaken) terminalPresenter.shutdown();
}

static void InstallGuards() {
    static bool installed = false;
    if (installed) return;
    installed = true;
    std::atexit(RestoreAtExit);
    // SIGINT, SIGTERM and SIGHUP stop the run as Esc does (platform/signals.h).
    for (int sig : {SIGQUIT, SIGABRT, SIGSEGV, SIGBUS, SIGFPE}) {
        struct sigaction sa, old;
        // A signal the caller chose to ignore stays ignored.
        if (sigaction(sig, nullptr, &old) == 0 && old.sa_handler == SIG_IGN) continue;
        std::memset(&sa, 0, sizeof sa);
        sa.sa_handler = RestoreOnSignal;
        sigemptyset(&sa.sa_mask);
        sigaction(sig, &sa, nullptr);
    }
}

bool TerminalRawInput(int fd) {
    if (!isatty(fd)) return false;
    termios t;
    if (tcgetattr(fd, &t) != 0) return false;
    savedInput = t;
    rawFd = fd;
    InstallGuards();
    // Keys one by one, unechoed; Enter arrives as CR as on the PC; Ctrl+C
    // still sends SIGINT.
    t.c_lflag &= tcflag_t(~(ICANON | ECHO | IEXTEN));
    t.c_iflag &= tcflag_t(~(ICRNL | INLCR | IGNCR | IXON));
    t.c_cc[VMIN] = 1;
    t.c_cc[VTIME] = 0;
    if (tcsetattr(fd, TCSANOW, &t) != 0) {
        rawFd = -1;
        return false;
    }
    return true;
}

void TerminalRestore() {
    if (rawFd >= 0) tcsetattr(rawFd, TCSANOW, &savedInput);
    rawFd = -1;
}

// ------------------------------------------------------------ drawn screen

bool TerminalUsable(int fd) {
    if (!isatty(fd)) return false;
    const char* term = std::getenv("TERM");
    if (!term || !*term || std::strcmp(term, "dumb") == 0) return false;
    winsize ws;
    if (ioctl(fd, TIOCGWINSZ, &ws) != 0) return false;
    return ws.ws_col >= TEXTCOLS && ws.ws_row >= TEXTROWS - 1;
}

static std::string out;
static uint16_t shadow[TEXTROWS][TEXTCOLS];     // what the terminal shows: char | attr << 8
static bool rowValid[TEXTROWS];
static bool graphicsShown = false;
static uint32_t shadowTop[TEXTROWS][TEXTCOLS], shadowBottom[TEXTROWS][TEXTCOLS];
static uint32_t seenText = ~0u, seenDisplay = ~0u;
static std::chrono::steady_clock::time_point lastDraw;

static void Flush() {
    if (out.empty()) return;
    std::fflush(stdout);
    WriteAll(out.data(), out.size());
    out.clear();
}

static void Cup(int row, int col) { out += "\x1b[" + std::to_string(row) + ";" + std::to_string(col) + "H"; }

static void Sgr(uint8_t attr) {
    // PC colour order (blue, green, cyan, red...) into ANSI order.
    static const int ansi[8] = {0, 4, 2, 6, 1, 5, 3, 7};
    int fg = attr & 0x0F, bg = (attr >> 4) & 0x07;
    out += "\x1b[0;";
    out += std::to_string(fg < 8 ? 30 + ansi[fg] : 90 + ansi[fg - 8]);
    out += ";";
    out += std::to_string(40 + ansi[bg]);
    if (attr & 0x80) out += ";5";
    out += "m";
}

static void Rgb(bool fg, uint32_t c) {
    out += fg ? "\x1b[38;2;" : "\x1b[48;2;";
    out += std::to_string((c >> 16) & 0xFF) + ";" + std::to_string((c >> 8) & 0xFF) + ";" +
           std::to_string(c & 0xFF) + "m";
}

static void DrawText() {
    if (graphicsShown) {
        graphicsShown = false;
        for (bool& v : rowValid) v = false;
    }
    const uint8_t* cells = TextCells();
    for (int y = 0; y < drawRows; y++) {
        const uint8_t* row = cells + y * TEXTCOLS * 2;
        bool same = rowValid[y];
        for (int x = 0; same && x < TEXTCOLS; x++) same = shadow[y][x] == (row[x * 2] | row[x * 2 + 1] << 8);
        if (same) continue;
        Cup(y + 1, 1);
        int attr = -1;
        for (int x = 0; x < TEXTCOLS; x++) {
            if (row[x * 2 + 1] != attr) {
                attr = row[x * 2 + 1];
                Sgr(uint8_t(attr));
            }
            AppendCp437Utf8(out, row[x * 2]);
            shadow[y][x] = uint16_t(row[x * 2] | row[x * 2 + 1] << 8);
        }
        rowValid[y] = true;
    }
    out += "\x1b[?25h";
    Cup(cursorY < drawRows ? cursorY : drawRows, cursorX < TEXTCOLS ? cursorX : TEXTCOLS);
}

// The 320x200 display in 80x25 cells of two 4x4 blocks each.
static void DrawGraphics() {
    std::vector<uint32_t> px = DisplayToRGB();
    if (px.size() != 320u * 200u) return;
    if (!graphicsShown) {
        graphicsShown = true;
        for (bool& v : rowValid) v = false;
    }
    auto average = [&](int x0, int y0) {
        uint32_t r = 0, g = 0, b = 0;
        for (int y = y0; y < y0 + 4; y++)
            for (int x = x0; x < x0 + 4; x++) {
                uint32_t c = px[size_t(y) * 320 + size_t(x)];
                r += (c >> 16) & 0xFF;
                g += (c >> 8) & 0xFF;
                b += c & 0xFF;
            }
        return ((r / 16) << 16) | ((g / 16) << 8) | (b / 16);
    };
    out += "\x1b[?25l";
    for (int y = 0; y < drawRows; y++) {
        bool moved = false;
        for (int x = 0; x < TEXTCOLS; x++) {
            uint32_t top = average(x * 4, y * 8), bottom = average(x * 4, y * 8 + 4);
            if (rowValid[y] && shadowTop[y][x] == top && shadowBottom[y][x] == bottom) {
                moved = false;
                continue;
            }
            if (!moved) Cup(y + 1, x + 1);
            moved = true;
            Rgb(true, top);
            Rgb(false, bottom);
            out += "\u2580";
            shadowTop[y][x] = top;
            shadowBottom[y][x] = bottom;
        }
        rowValid[y] = true;
    }
    out += "\x1b[0m";
}

static void Draw() {
    if (InTextMode()) DrawText();
    else DrawGraphics();
    Flush();
    seenText = textChanges;
    seenDisplay = displayChanges;
    lastDraw = std::chrono::steady_clock::now();
}

void StartTerminalScreen() {
    winsize ws;
    drawRows = TEXTROWS;
    if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) == 0 && ws.ws_row < TEXTROWS) drawRows = ws.ws_row;
    InstallGuards();
    screenTaken = true;
    for (bool& v : rowValid) v = false;
    graphicsShown = false;
    // Scrolling stays inside the PC's screen.
    out += "\x1b[0m\x1b[H\x1b[2J\x1b[1;" + std::to_string(drawRows) + "r";
    Flush();
}

static void TerminalUpdate(bool force) {
    if (!screenTaken) return;
    if (!force) {
        if (seenText == textChanges && seenDisplay == displayChanges) return;
        if (std::chrono::steady_clock::now() - lastDraw < std::chrono::milliseconds(25)) return;
    }
    Draw();
}

// Standard output goes to the terminal as the program wrote it, at the
// cursor, so its exact text is in the stream; then the screen is redrawn
// from the cells.
static void TerminalStdout(const char* s, size_t n) {
    if (!screenTaken || !InTextMode()) return;
    Draw();
    Cup(cursorY, cursorX);
    Sgr(TextCells()[((cursorY - 1) * TEXTCOLS + cursorX - 1) * 2 + 1]);
    for (size_t i = 0; i < n; i++) {
        uint8_t c = uint8_t(s[i]);
        if (c == '\n' || c == '\r' || c == '\t' || c == 8 || c == 7 || (c >= 0x20 && c < 0x7F)) out += char(c);
        else AppendCp437Utf8(out, c);
    }
    Flush();
    // Redraw from the cells what the text may have touched: its rows, or
    // everything when it may have scrolled.
    int reach = cursorY + int(n / TEXTCOLS);
    for (size_t i = 0; i < n; i++)
        if (s[i] == '\n' || s[i] == '\r') reach++;
    for (int y = reach >= drawRows ? 0 : cursorY - 1; y < drawRows; y++) rowValid[y] = false;
}

static void TerminalShutdown() {
    if (!screenTaken) return;
    Draw();
    out += "\x1b[r\x1b[0m\x1b[?25h";  // the region reset homes the cursor
    // The shell goes on below the last text, as the DOS prompt did.
    int last = cursorX == 1 ? cursorY - 1 : cursorY;
    if (InTextMode()) {
        for (int y = drawRows; y > last; y--)
            if (!TextRowString(y, 1, TEXTCOLS).empty()) {
                last = y;
                break;
            }
    } else {
        last = drawRows;
    }
    if (last < 1) last = 1;
    if (last > drawRows) last = drawRows;
    Cup(last, 1);
    out += "\r\n";
    Flush();
    screenTaken = false;
}

const PresenterStruct terminalPresenter = {"terminal", TerminalUpdate, TerminalStdout, nullptr, TerminalShutdown};

// ------------------------------------------------------------- plain lines

static bool plainWrote = false;
static char plainLast = '\n';

static FILE* PlainStream() { return plainOut ? plainOut : stdout; }

static void PlainStdout(const char* s, size_t n) {
    if (n == 0) return;
    // Text put at the start of a screen line begins a line of its own.
    if (plainLast != '\n' && cursorX == 1) std::fputc('\n', PlainStream());
    std::fwrite(s, 1, n, PlainStream());
    plainWrote = true;
    plainLast = s[n - 1];
}

static void PlainLine(const char* text) {
    FILE* f = PlainStream();
    if (plainLast != '\n') std::fputc('\n', f);
    std::fputs(text, f);
    std::fputc('\n', f);
    plainWrote = true;
    plainLast = '\n';
}

static void PlainShutdown() {
    if (plainWrote && plainLast != '\n') std::fputc('\n', PlainStream());
    plainWrote = false;
    plainLast = '\n';
    std::fflush(PlainStream());
}

void ResetPlainOutput() {
    plainWrote = false;
    plainLast = '\n';
}

const PresenterStruct plainPresenter = {"plain", nullptr, PlainStdout, PlainLine, PlainShutdown};

}  // namespace tilmak::pc

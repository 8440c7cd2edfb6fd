#include "presenter/terminalscreen.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/cp437.h"
#include "platform/display.h"
#include "platform/terminal.h"

namespace tilmak::presenter {

using pc::TEXTCOLS;
using pc::TEXTROWS;

// What a fatal signal writes while the screen is taken. Resetting the scroll
// region homes the cursor: go below the screen after it.
static constexpr std::string_view SIGNALRESET = "\x1b[r\x1b[0m\x1b[?25h\x1b[25;1H\r\n";

// The screen that is taken, given back at exit however the program ends.
static TerminalScreen* taken = nullptr;

static void ShutdownAtExit() {
    if (taken) taken->Shutdown();
}

bool TerminalUsable(int fd) {
    if (!isatty(fd)) return false;
    const char* term = std::getenv("TERM");
    if (!term || !*term || std::strcmp(term, "dumb") == 0) return false;
    winsize ws;
    if (ioctl(fd, TIOCGWINSZ, &ws) != 0) return false;
    return ws.ws_col >= TEXTCOLS && ws.ws_row >= TEXTROWS - 1;
}

void TerminalScreen::Flush() {
    if (out_.empty()) return;
    std::fflush(stdout);
    pc::TerminalWrite(out_.data(), out_.size());
    out_.clear();
}

void TerminalScreen::Cup(int row, int col) { out_ += "\x1b[" + std::to_string(row) + ";" + std::to_string(col) + "H"; }

void TerminalScreen::Sgr(uint8_t attr) {
    // PC colour order (blue, green, cyan, red...) into ANSI order.
    static const int ansi[8] = {0, 4, 2, 6, 1, 5, 3, 7};
    int fg = attr & 0x0F, bg = (attr >> 4) & 0x07;
    out_ += "\x1b[0;";
    out_ += std::to_string(fg < 8 ? 30 + ansi[fg] : 90 + ansi[fg - 8]);
    out_ += ";";
    out_ += std::to_string(40 + ansi[bg]);
    if (attr & 0x80) out_ += ";5";
    out_ += "m";
}

void TerminalScreen::Rgb(bool fg, uint32_t c) {
    out_ += fg ? "\x1b[38;2;" : "\x1b[48;2;";
    out_ += std::to_string((c >> 16) & 0xFF) + ";" + std::to_string((c >> 8) & 0xFF) + ";" +
            std::to_string(c & 0xFF) + "m";
}

void TerminalScreen::DrawText() {
    if (graphicsShown_) {
        graphicsShown_ = false;
        for (bool& v : rowValid_) v = false;
    }
    const uint8_t* cells = pc::TextCells();
    for (int y = 0; y < drawRows_; y++) {
        const uint8_t* row = cells + y * TEXTCOLS * 2;
        bool same = rowValid_[y];
        for (int x = 0; same && x < TEXTCOLS; x++) same = shadow_[y][x] == (row[x * 2] | row[x * 2 + 1] << 8);
        if (same) continue;
        Cup(y + 1, 1);
        int attr = -1;
        for (int x = 0; x < TEXTCOLS; x++) {
            if (row[x * 2 + 1] != attr) {
                attr = row[x * 2 + 1];
                Sgr(uint8_t(attr));
            }
            pc::AppendCp437Utf8(out_, row[x * 2]);
            shadow_[y][x] = uint16_t(row[x * 2] | row[x * 2 + 1] << 8);
        }
        rowValid_[y] = true;
    }
    out_ += "\x1b[?25h";
    Cup(pc::cursorY < drawRows_ ? pc::cursorY : drawRows_, pc::cursorX < TEXTCOLS ? pc::cursorX : TEXTCOLS);
}

// The 320x200 display in 80x25 cells of two 4x4 blocks each.
void TerminalScreen::DrawGraphics() {
    std::vector<uint32_t> px = pc::DisplayToRGB();
    if (px.size() != 320u * 200u) return;
    if (!graphicsShown_) {
        graphicsShown_ = true;
        for (bool& v : rowValid_) v = false;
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
    out_ += "\x1b[?25l";
    for (int y = 0; y < drawRows_; y++) {
        bool moved = false;
        for (int x = 0; x < TEXTCOLS; x++) {
            uint32_t top = average(x * 4, y * 8), bottom = average(x * 4, y * 8 + 4);
            if (rowValid_[y] && shadowTop_[y][x] == top && shadowBottom_[y][x] == bottom) {
                moved = false;
                continue;
            }
            if (!moved) Cup(y + 1, x + 1);
            moved = true;
            Rgb(true, top);
            Rgb(false, bottom);
            out_ += "\u2580";
            shadowTop_[y][x] = top;
            shadowBottom_[y][x] = bottom;
        }
        rowValid_[y] = true;
    }
    out_ += "\x1b[0m";
}

void TerminalScreen::Draw() {
    if (pc::InTextMode()) DrawText();
    else DrawGraphics();
    Flush();
    seenText_ = pc::textChanges;
    seenDisplay_ = pc::displayChanges;
    lastDraw_ = std::chrono::steady_clock::now();
}

void TerminalScreen::Start() {
    winsize ws;
    drawRows_ = TEXTROWS;
    if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) == 0 && ws.ws_row < TEXTROWS) drawRows_ = ws.ws_row;
    pc::GuardTerminal();
    pc::TerminalScreenReset(SIGNALRESET);
    static bool atExit = false;
    if (!atExit) std::atexit(ShutdownAtExit);
    atExit = true;
    taken = this;
    taken_ = true;
    for (bool& v : rowValid_) v = false;
    graphicsShown_ = false;
    // Scrolling stays inside the PC's screen.
    out_ += "\x1b[0m\x1b[H\x1b[2J\x1b[1;" + std::to_string(drawRows_) + "r";
    Flush();
}

void TerminalScreen::Update(bool force) {
    if (!taken_) return;
    if (!force) {
        if (seenText_ == pc::textChanges && seenDisplay_ == pc::displayChanges) return;
        if (std::chrono::steady_clock::now() - lastDraw_ < std::chrono::milliseconds(25)) return;
    }
    Draw();
}

// Standard output goes to the terminal as the program wrote it, at the
// cursor, so its exact text is in the stream; then the screen is redrawn
// from the cells.
void TerminalScreen::Stdout(std::string_view s) {
    if (!taken_ || !pc::InTextMode()) return;
    Draw();
    Cup(pc::cursorY, pc::cursorX);
    Sgr(pc::TextCells()[((pc::cursorY - 1) * TEXTCOLS + pc::cursorX - 1) * 2 + 1]);
    for (char ch : s) {
        uint8_t c = uint8_t(ch);
        if (c == '\n' || c == '\r' || c == '\t' || c == 8 || c == 7 || (c >= 0x20 && c < 0x7F)) out_ += char(c);
        else pc::AppendCp437Utf8(out_, c);
    }
    Flush();
    // Redraw from the cells what the text may have touched: its rows, or
    // everything when it may have scrolled.
    int reach = pc::cursorY + int(s.size() / TEXTCOLS);
    for (char ch : s)
        if (ch == '\n' || ch == '\r') reach++;
    for (int y = reach >= drawRows_ ? 0 : pc::cursorY - 1; y < drawRows_; y++) rowValid_[y] = false;
}

void TerminalScreen::Shutdown() {
    if (!taken_) return;
    Draw();
    out_ += "\x1b[r\x1b[0m\x1b[?25h";  // the region reset homes the cursor
    // The shell goes on below the last text, as the DOS prompt did.
    int last = pc::cursorX == 1 ? pc::cursorY - 1 : pc::cursorY;
    if (pc::InTextMode()) {
        for (int y = drawRows_; y > last; y--)
            if (!pc::TextRowString(y, 1, TEXTCOLS).empty()) {
                last = y;
                break;
            }
    } else {
        last = drawRows_;
    }
    if (last < 1) last = 1;
    if (last > drawRows_) last = drawRows_;
    Cup(last, 1);
    out_ += "\r\n";
    Flush();
    taken_ = false;
    taken = nullptr;
    pc::TerminalScreenReset({});
}

}  // namespace tilmak::presenter

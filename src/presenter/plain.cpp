#include "presenter/plain.h"

#include <sys/ioctl.h>

#include <string>

#include "platform/textscreen.h"

namespace tilmak::presenter {

void PlainLines::Start() {
    wrote_ = false;
    last_ = '\n';
}

void PlainLines::Stdout(std::string_view s) {
    if (s.empty()) return;
    // Text put at the start of a screen line begins a line of its own.
    if (last_ != '\n' && pc::cursorX == 1) std::fputc('\n', out_);
    std::fwrite(s.data(), 1, s.size(), out_);
    wrote_ = true;
    last_ = s.back();
}

void PlainLines::Line(std::string_view text) {
    if (last_ != '\n') std::fputc('\n', out_);
    std::fwrite(text.data(), 1, text.size(), out_);
    std::fputc('\n', out_);
    wrote_ = true;
    last_ = '\n';
}

void PausePrompt::PausePoint(const pc::PauseView& view) {
    // A window that shows the display tells it there.
    if (!view.waits || pc::PresentersShowDisplay()) return;
    // One line of the terminal, without wrapping.
    static constexpr std::string_view LEAD = "tilmak: ";
    size_t cols = 80;
    winsize ws;
    if (ioctl(fileno(out_), TIOCGWINSZ, &ws) == 0 && ws.ws_col > LEAD.size() + 1) cols = ws.ws_col;
    std::string line = std::string(lines_.AtLineStart() ? "" : "\n") + std::string(LEAD) + pc::PauseCaption(view, cols - LEAD.size() - 1) + "\n";
    std::fflush(stdout);
    std::fwrite(line.data(), 1, line.size(), out_);
    std::fflush(out_);
}

void PlainLines::Shutdown() {
    if (wrote_ && last_ != '\n') std::fputc('\n', out_);
    wrote_ = false;
    last_ = '\n';
    std::fflush(out_);
}

}  // namespace tilmak::presenter

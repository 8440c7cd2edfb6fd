#include "presenter/plain.h"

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

void PlainLines::Shutdown() {
    if (wrote_ && last_ != '\n') std::fputc('\n', out_);
    wrote_ = false;
    last_ = '\n';
    std::fflush(out_);
}

}  // namespace tilmak::presenter

// The terminal on standard output as the PC's screen: the 80x25 text screen
// drawn with ANSI colours, the graphics modes in half blocks. What it
// changed comes back on every exit.
#pragma once
#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/presenter.h"
#include "platform/textscreen.h"

namespace tilmak::presenter {

// A terminal we can draw on: a tty, not "dumb", at least 80x24.
bool TerminalUsable(int fd);

class TerminalScreen : public pc::Presenter {
public:
    void Start() override;  // takes the terminal: cleared, scrolling held to the PC's rows
    void Update(bool force) override;
    void Stdout(std::string_view text) override;
    void Shutdown() override;

private:
    void Flush();
    void Cup(int row, int col);
    void Sgr(uint8_t attr);
    void Rgb(bool fg, uint32_t c);
    void DrawText();
    void DrawGraphics();
    void Draw();

    bool taken_ = false;
    int drawRows_ = pc::TEXTROWS;
    std::string out_;
    uint16_t shadow_[pc::TEXTROWS][pc::TEXTCOLS];  // what the terminal shows: char | attr << 8
    bool rowValid_[pc::TEXTROWS] = {};
    bool graphicsShown_ = false;
    uint32_t shadowTop_[pc::TEXTROWS][pc::TEXTCOLS], shadowBottom_[pc::TEXTROWS][pc::TEXTCOLS];
    uint32_t seenText_ = ~0u, seenDisplay_ = ~0u;
    std::chrono::steady_clock::time_point lastDraw_;
};

}  // namespace tilmak::presenter

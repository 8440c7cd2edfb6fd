// Standard output as plain lines, where no screen can be drawn (a pipe, a
// log file): what the program wrote to standard output, each finished line
// of the message window once, the totals with their labels.
#pragma once
#include <cstdio>
#include <string_view>

#include "platform/presenter.h"

namespace tilmak::presenter {

class PlainLines : public pc::Presenter {
public:
    explicit PlainLines(FILE* out) : out_(out) {}
    void Start() override;  // nothing written yet
    void Stdout(std::string_view text) override;
    void Line(std::string_view text) override;
    void Shutdown() override;
    bool ReadsDisplay() const override { return false; }  // the text cells only
    bool AtLineStart() const { return last_ == '\n'; }

private:
    FILE* out_;
    bool wrote_ = false;
    char last_ = '\n';
};

// Where no display is drawn but keys come from a terminal: a line on out
// (standard error) at each pause that waits, saying what the keys do. It
// starts a line of its own where the plain lines end mid-line, as they show
// on the same terminal.
class PausePrompt : public pc::Presenter {
public:
    PausePrompt(FILE* out, const PlainLines& lines) : out_(out), lines_(lines) {}
    void PausePoint(const pc::PauseView& view) override;
    bool ReadsDisplay() const override { return false; }

private:
    FILE* out_;
    const PlainLines& lines_;
};

}  // namespace tilmak::presenter

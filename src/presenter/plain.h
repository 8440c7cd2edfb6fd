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

private:
    FILE* out_;
    bool wrote_ = false;
    char last_ = '\n';
};

}  // namespace tilmak::presenter

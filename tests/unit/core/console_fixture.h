// The program's start-up state on an EGA run, in a fresh folder, and the
// plain output captured.
#pragma once
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "core/console.h"
#include "core/state.h"
#include "core/settings.h"
#include "platform/display.h"
#include "platform/keyboard.h"
#include "platform/presenter.h"
#include "platform/speaker.h"
#include "platform/textscreen.h"
#include "presenter/plain.h"
#include "support/fresh_program.h"
#include "support/quiet_main.h"

namespace tilmak::test {

class ConsoleTest : public FreshProgram {
protected:
    void SetUp() override {
        FreshProgram::SetUp();
        format = 'E';
        captured = open_memstream(&buf, &len);
        lines = std::make_unique<presenter::PlainLines>(captured);
        pc::RemovePresenter(&QuietLines());
        pc::AddPresenter(lines.get());
    }
    void TearDown() override {
        ConsoleShutdown();
        pc::RemovePresenter(lines.get());
        pc::AddPresenter(&QuietLines());
        std::fclose(captured);
        std::free(buf);
        FreshProgram::TearDown();
    }
    // Everything the plain presenter wrote so far.
    std::string Output() {
        std::fflush(captured);
        return std::string(buf, len);
    }
    static uint8_t Ch(int col, int row) { return pc::TextCells()[((row - 1) * 80 + col - 1) * 2]; }
    static uint8_t Attr(int col, int row) { return pc::TextCells()[((row - 1) * 80 + col - 1) * 2 + 1]; }
    // The characters of a row from col, n of them.
    static std::string Text(int col, int row, int n) {
        std::string s;
        for (int i = 0; i < n; i++) s += char(Ch(col + i, row));
        return s;
    }

    FILE* captured = nullptr;
    std::unique_ptr<presenter::PlainLines> lines;   // in place of the quiet ones
    char* buf = nullptr;
    size_t len = 0;
};

}  // namespace tilmak::test

// Running the built tilmak in a fresh folder, as a user would: files written
// into the folder first, arguments, bytes on standard input (Tab 9, Enter 13,
// Esc 27), standard output a pipe (never a terminal); then the exit status,
// what it printed and the files it left.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "support/scratchdir.h"

namespace tilmak::test {

struct RunResult {
    int status = -1;          // exit status; -1 when killed by a signal or timed out
    bool timedOut = false;
    std::string out;          // standard output
    std::string err;          // standard error
};

// Runs TILMAK_EXE in dir with the arguments (not counting the program name)
// and stdinBytes on standard input, which is then closed. The child gets no
// DISPLAY, so no window opens. It is killed after timeoutSeconds.
RunResult RunTilmak(const std::string& dir, const std::vector<std::string>& args,
                    const std::string& stdinBytes = "", int timeoutSeconds = 60);

}  // namespace tilmak::test

// The one way the program ends: every exit throws ProgramExit, which main
// catches after the console has been restored. Tests catch it in-process.
#pragma once

namespace tilmak {

struct ProgramExit {
    int status;
};

[[noreturn]] inline void ExitProgram(int status) { throw ProgramExit{status}; }

// Fatal stop: status screen, message at row 24, .TMP files deleted, status 1.
[[noreturn]] void errout(const char* message);

}  // namespace tilmak

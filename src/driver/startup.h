// Start-up: the banner, the command line, the start-up allocations.
#pragma once
#include <cstdint>
#include <string>

namespace tilmak {

// The largest block start-up takes for one table; a larger one counts as a
// failed allocation, as it would have in DOS memory (tests lower it before
// a run, so start-up leaves it as it is).
inline constexpr uint64_t STARTMEMMAX = 256u << 20;
inline uint64_t startmemmax = STARTMEMMAX;

// What main brings to show the run (presenter/install.h); tests and the
// fuzzer bring none.
struct RunDisplay {
    // Called once the command line is read and checked, before the display
    // goes to graphics mode: installs the window and the snapshots it asks for.
    void (*install)() = nullptr;
    // Installs the console's presenters and key source again, for the next
    // run of a watch (the last run's were given back).
    void (*console)() = nullptr;
    // What the build holds, asked by --version alone (it loads the modules):
    // the window, the PNG snapshots.
    bool (*window)() = nullptr;
    bool (*snapshots)() = nullptr;
};

// Runs the whole program as main does; returns the exit status.
int TilmakMain(int argc, char** argv, const RunDisplay& display = {});

// Start-up up to the interpreter, as TilmakMain runs it; stops throw
// ProgramExit. Callers that want every other exception to reach them (the
// fuzzer) run StartUp and RunScript themselves.
void StartUp(int argc, char** argv, const RunDisplay& display = {});

// The line of --version: program, version and what this build holds.
std::string VersionLine(const RunDisplay& display);

// Step 8 of start-up: every argument matched against the option table (words
// that begin with "--" are skipped; StartUp reads them first).
void ReadOptions(int argc, char** argv);

// Every piece of the program's state back to its start, each reset by the
// module that owns it; StartUp begins with it. What the program runs on
// stays: the console, the keyboard and the display, which main, tests and
// the fuzzer set up before start-up, and startmemmax.
void ResetProgram();

// ResetProgram, and the console, the display and startmemmax too (for tests).
void ResetAll();

}  // namespace tilmak

// Start-up: the banner, the command line, the start-up allocations.
#pragma once
#include <cstdint>

namespace tilmak {

// The largest block start-up takes for one table; a larger one counts as a
// failed allocation, as it would have in DOS memory (tests lower it).
inline uint64_t startmemmax = 256u << 20;

// Runs the whole program as main does; returns the exit status.
int TilmakMain(int argc, char** argv);

// Start-up up to the interpreter, as TilmakMain runs it; stops throw
// ProgramExit. Callers that want every other exception to reach them (the
// fuzzer) run StartUp and RunScript themselves.
void StartUp(int argc, char** argv);

// Step 8 of start-up: every argument matched against the option table (words
// that begin with "--" are skipped; StartUp reads them first).
void ReadOptions(int argc, char** argv);

// Puts every global of the program back to its start-up state (for tests).
void ResetAll();

}  // namespace tilmak

// Start-up: the banner, the command line, the start-up allocations.
#pragma once

namespace tilmak {

// Runs the whole program as main does; returns the exit status.
int TilmakMain(int argc, char** argv);

// Puts every global of the program back to its start-up state (for tests).
void ResetAll();

}  // namespace tilmak

// The stop signals (SIGINT, SIGTERM, SIGHUP). The first one does not end the
// program where it stands: it is an Esc that cannot be taken back, seen at
// the next place the program looks at the keyboard, so the run stops the way
// Esc stops it and cleans up after itself. A second one ends the program at
// once, for a run that is stuck where it never looks.
#pragma once
#include <csignal>

namespace tilmak::pc {

// The stop signal that came, 0 while none has (tests set it to stand for one).
inline volatile std::sig_atomic_t stopSignal = 0;

// From now on the stop signals are caught; those the caller ignored stay
// ignored. Only the program's main calls this.
void InstallStopSignals();
bool StopRequested();
// While held, a stop signal waits: what runs then must not be cut short.
void HoldStopSignals(bool hold);

}  // namespace tilmak::pc

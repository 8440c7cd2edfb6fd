// The stop signals (SIGINT, SIGTERM, SIGHUP). The first one does not end the
// program where it stands: it is an Esc that cannot be taken back, seen at
// the next place the program looks at the keyboard, so the run stops the way
// Esc stops it and cleans up after itself. A second one ends the program at
// once, for a run that is stuck where it never looks.
#pragma once
#include <signal.h>

#include <csignal>

namespace tilmak::pc {

inline constexpr int STOPSIGNALS[] = {SIGINT, SIGTERM, SIGHUP};

// The stop signal that came, 0 while none has (tests set it to stand for one).
inline volatile std::sig_atomic_t stopSignal = 0;

// From now on the stop signals are caught; those the caller ignored stay
// ignored. Only the program's main calls this.
void InstallStopSignals();
bool StopRequested();
// While held, a stop signal waits: what runs then must not be cut short.
void HoldStopSignals(bool hold);

// Blocks the stop signals in the calling thread while it lives. A helper
// thread started meanwhile keeps them blocked, so that they always come to
// the main thread, its waits and its hold, as they did without helpers.
class StopSignalsBlocked {
public:
    StopSignalsBlocked();
    ~StopSignalsBlocked();
    StopSignalsBlocked(const StopSignalsBlocked&) = delete;
    StopSignalsBlocked& operator=(const StopSignalsBlocked&) = delete;

private:
    sigset_t before_;
};

}  // namespace tilmak::pc

/*
 * Turns the first stop signal into a flag the run polls through StopRequested, and lets a second
 * one kill the process. The hold and the StopSignalsBlocked guard mask the same set that
 * InstallStopSignals catches, so a signal arriving meanwhile stays pending instead of being lost.
 */
#include "platform/signals.h"

#include <pthread.h>
#include <signal.h>

#include <cstring>

#include "platform/terminal.h"

namespace tilmak::pc {

namespace {

sigset_t StopSet() {
    sigset_t set;
    sigemptyset(&set);
    for (int sig : STOPSIGNALS) sigaddset(&set, sig);
    return set;
}

void OnStopSignal(int sig) {
    // Only async-signal-safe calls here.
    if (stopSignal) {
        TerminalRestoreOnSignal();
        // The default action must be back before the raise, or the handler would be entered again.
        signal(sig, SIG_DFL);
        raise(sig);
        return;
    }
    stopSignal = sig;
}

}  // namespace

void InstallStopSignals() {
    for (int sig : STOPSIGNALS) {
        struct sigaction sa, old;
        if (sigaction(sig, nullptr, &old) == 0 && old.sa_handler == SIG_IGN) continue;
        std::memset(&sa, 0, sizeof sa);
        sa.sa_handler = OnStopSignal;
        sigemptyset(&sa.sa_mask);
        // No SA_RESTART: a wait for a key returns at once and looks.
        sa.sa_flags = 0;
        sigaction(sig, &sa, nullptr);
    }
}

bool StopRequested() { return stopSignal != 0; }

void HoldStopSignals(bool hold) {
    sigset_t set = StopSet();
    sigprocmask(hold ? SIG_BLOCK : SIG_UNBLOCK, &set, nullptr);
}

StopSignalsBlocked::StopSignalsBlocked() {
    sigset_t set = StopSet();
    pthread_sigmask(SIG_BLOCK, &set, &before_);
}

// Restores the saved mask rather than unblocking, so guards can nest.
StopSignalsBlocked::~StopSignalsBlocked() { pthread_sigmask(SIG_SETMASK, &before_, nullptr); }

}  // namespace tilmak::pc

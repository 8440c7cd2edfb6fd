#include "platform/terminal.h"

#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

namespace tilmak::pc {

static int rawFd = -1;
static termios savedInput;

static const char* resetBytes = nullptr;
static size_t resetLength = 0;
static volatile sig_atomic_t resetSet = 0;

void TerminalWrite(const char* s, size_t n) {
    while (n > 0) {
        ssize_t w = write(STDOUT_FILENO, s, n);
        if (w <= 0) return;
        s += w;
        n -= size_t(w);
    }
}

void TerminalScreenReset(std::string_view bytes) {
    resetSet = 0;
    resetBytes = bytes.data();
    resetLength = bytes.size();
    resetSet = !bytes.empty();
}

void TerminalRestoreOnSignal() {
    // Only async-signal-safe calls here.
    if (rawFd >= 0) tcsetattr(rawFd, TCSANOW, &savedInput);
    if (resetSet) TerminalWrite(resetBytes, resetLength);
}

static void RestoreOnSignal(int sig) {
    TerminalRestoreOnSignal();
    signal(sig, SIG_DFL);
    raise(sig);
}

void GuardTerminal() {
    static bool installed = false;
    if (installed) return;
    installed = true;
    std::atexit(TerminalRestore);
    // SIGINT, SIGTERM and SIGHUP stop the run as Esc does (platform/signals.h).
    for (int sig : {SIGQUIT, SIGABRT, SIGSEGV, SIGBUS, SIGFPE}) {
        struct sigaction sa, old;
        // A signal the caller chose to ignore stays ignored.
        if (sigaction(sig, nullptr, &old) == 0 && old.sa_handler == SIG_IGN) continue;
        std::memset(&sa, 0, sizeof sa);
        sa.sa_handler = RestoreOnSignal;
        sigemptyset(&sa.sa_mask);
        sigaction(sig, &sa, nullptr);
    }
}

bool TerminalRawInput(int fd) {
    if (!isatty(fd)) return false;
    termios t;
    if (tcgetattr(fd, &t) != 0) return false;
    savedInput = t;
    rawFd = fd;
    GuardTerminal();
    // Keys one by one, unechoed; Enter arrives as CR as on the PC; Ctrl+C
    // still sends SIGINT.
    t.c_lflag &= tcflag_t(~(ICANON | ECHO | IEXTEN));
    t.c_iflag &= tcflag_t(~(ICRNL | INLCR | IGNCR | IXON));
    t.c_cc[VMIN] = 1;
    t.c_cc[VTIME] = 0;
    if (tcsetattr(fd, TCSANOW, &t) != 0) {
        rawFd = -1;
        return false;
    }
    return true;
}

void TerminalRestore() {
    if (rawFd >= 0) tcsetattr(rawFd, TCSANOW, &savedInput);
    rawFd = -1;
}

}  // namespace tilmak::pc

// Standard output as the PC's screen: on a terminal the 80x25 text screen
// is drawn with ANSI colours (the graphics modes in half blocks); otherwise
// plain lines are written. Both restore what they changed on every exit.
#pragma once
#include <cstdio>

#include "platform/presenter.h"

namespace tilmak::pc {

extern const PresenterStruct terminalPresenter;
extern const PresenterStruct plainPresenter;

// Stream of the plain presenter; standard output when null.
inline FILE* plainOut = nullptr;
void ResetPlainOutput();  // forget what was written (for tests)

// A terminal we can draw on: a tty, not "dumb", at least 80x24.
bool TerminalUsable(int fd);
// Takes the terminal on standard output for drawing.
void StartTerminalScreen();

// Raw input on a terminal (no echo, no line editing, Enter as CR; signals
// stay on). Restored by TerminalRestore, at exit and on a fatal signal.
bool TerminalRawInput(int fd);
void TerminalRestore();
// The terminal's modes and screen given back from a signal handler, for a
// program that is about to die by the signal.
void TerminalRestoreOnSignal();

}  // namespace tilmak::pc

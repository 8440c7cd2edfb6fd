// The terminal as a device: raw input for the keyboard, and its modes given
// back however the program ends (at exit, on a fatal signal). What is drawn
// on it belongs to a presenter (presenter/terminalscreen.h).
#pragma once
#include <cstddef>
#include <string_view>

namespace tilmak::pc {

// Raw input on a terminal (no echo, no line editing, Enter as CR; signals
// stay on). Restored by TerminalRestore, at exit and on a fatal signal.
bool TerminalRawInput(int fd);
void TerminalRestore();

// From now on a fatal signal gives the terminal back before the program
// dies by it: the input modes, and the screen reset below when one is set.
void GuardTerminal();
// What ends a screen drawn on the terminal, written to standard output by
// the signal handler; bytes must outlive the program (a literal); empty
// while nothing is drawn.
void TerminalScreenReset(std::string_view bytes);
// The terminal's modes and screen given back from a signal handler, for a
// program that is about to die by the signal.
void TerminalRestoreOnSignal();

// All of the bytes to standard output with write(2); async-signal-safe.
void TerminalWrite(const char* s, size_t n);

}  // namespace tilmak::pc

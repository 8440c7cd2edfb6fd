// --watch: between two runs, the wait for an input to change.
#pragma once

namespace tilmak {

// Quiet time after the last change before the next run: a save that writes
// a temporary file and renames it, or several files saved together, gives
// one run. TILMAK_WATCH_QUIET_MS widens it for a program that saves slowly
// (and for a test on a busy machine).
inline constexpr int SETTLEMS = 150;
inline constexpr int MAXSETTLEMS = 3'600'000;   // an hour

// The quiet time TILMAK_WATCH_QUIET_MS's text asks for: SETTLEMS when it is
// unset or empty, else a whole number of milliseconds from 0 to MAXSETTLEMS;
// *valid false (and SETTLEMS) for anything else.
int QuietTime(const char* text, bool* valid);

// Waits until a file the last run read changed (for a run that failed, any
// file in the folders it read from or would have: the one it missed may be
// coming) and has settled; true to run again. False when the watch is to
// end: a stop signal (Ctrl+C), Esc or the window closed, or nothing to watch.
bool WaitForChange(bool lastRunFailed);

}  // namespace tilmak

// --watch: between two runs, the wait for an input to change.
#pragma once

namespace tilmak {

// Quiet time after the last change before the next run: a save that writes
// a temporary file and renames it, or several files saved together, gives
// one run.
inline constexpr int SETTLEMS = 150;

// Waits until a file the last run read changed (for a run that failed, any
// file in the folders it read from or would have: the one it missed may be
// coming) and has settled; true to run again. False when the watch is to
// end: a stop signal (Ctrl+C), Esc or the window closed, or nothing to watch.
bool WaitForChange(bool lastRunFailed);

}  // namespace tilmak

// What main installs to show the run and to take its keys, in two steps:
// the console's before the first line, what shows the grab once the command
// line has said whether to have it.
#pragma once

namespace tilmak::presenter {

// The screen on standard output, drawn where the terminal can show it and
// as plain lines elsewhere; the keys of standard input, the terminal's or
// the bytes of a pipe.
void InstallConsole();

// With the run settings read: the snapshots (--snapshots=DIR), and the
// window on a desktop unless --no-window or -OFF; it opens when the display
// goes to graphics mode, with the tone if --sound. Their modules are loaded
// here, and only here; one that is missing is a warning.
void InstallDisplay();

// What this build holds of them (--version): built in, and the module's
// file at hand; not loaded.
bool WindowHeld();
bool SnapshotsHeld();

}  // namespace tilmak::presenter

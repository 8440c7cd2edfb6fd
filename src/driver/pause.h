// The pauses between screens, which only the interpreter makes. atLoad: the
// pause or key check of a LOAD, where the display switch also empties the
// keyboard buffer.
#pragma once

namespace tilmak {

void ScreenPause(bool atLoad = false);  // wait for a key unless SkipToStart: Tab, Enter, Esc
void KeyCheck(bool atLoad);    // peek: Esc aborts, Tab turns the display off
void DisplayOff(bool atLoad);  // status screen, noshow and fastgrab set

}  // namespace tilmak

// What shows the PC's screen to the user: the terminal (drawn or as plain
// lines) and, in the executable, a window. The console tells every
// presenter what happened; presenters only read the display and text cells.
#pragma once
#include <cstddef>

namespace tilmak::pc {

struct PresenterStruct {
    const char* name;
    void (*update)(bool force);                     // cells or display may have changed
    void (*stdoutText)(const char* s, size_t n);    // bytes the program wrote to standard output
    void (*line)(const char* text);                 // a finished line of console output
    void (*shutdown)();                             // the program ends: restore what was taken
};

constexpr int MAXPRESENTERS = 4;

void AddPresenter(const PresenterStruct* p);
void RemovePresenter(const PresenterStruct* p);
void ClearPresenters();
bool HasPresenter(const PresenterStruct* p);

// The console's notifications; each goes to every presenter that takes it.
void PresentUpdate(bool force);
void PresentStdout(const char* s, size_t n);
void PresentLine(const char* text);
void PresentShutdown();

// Filled by the window presenter of the executable (the libraries have
// none): opens a window on the desktop when there is one; true when open.
inline bool (*openWindowHook)() = nullptr;
// Filled by the executable: called at every pause point (each screen pause
// and key check), where snapshots of the display are taken.
inline void (*pausePointHook)() = nullptr;
// Filled by the executable: the console may claim the real terminal. Tests
// linking only the libraries keep the quiet console.
inline bool consoleAutoStart = false;

}  // namespace tilmak::pc

// What shows the PC's screen to the user: the terminal (drawn or as plain
// lines), the window and the snapshots (src/presenter/). main installs them;
// the console and the PC's devices tell every installed presenter what
// happened. A presenter reads the display memory and the text cells; what
// else it shows (the screen file at a pause, the tone) is passed in.
#pragma once
#include <string_view>

namespace tilmak::pc {

class Presenter {
public:
    virtual ~Presenter() = default;
    // The console's first call: take what it draws on.
    virtual void Start() {}
    // Cells or display may have changed; force: show them now.
    virtual void Update(bool force) {}
    // Bytes the program wrote to standard output.
    virtual void Stdout(std::string_view text) {}
    // A finished line of console output.
    virtual void Line(std::string_view text) {}
    // The display went to the grab's graphics mode.
    virtual void GraphicsOn() {}
    // A screen pause or key check; screen is the file of the last LOAD
    // (empty before the first).
    virtual void PausePoint(std::string_view screen) {}
    // The speaker's tone starts (at hz) or ends.
    virtual void Speaker(bool on, int hz) {}
    // A presenter the user types into (the window) takes its pending events,
    // keys through PushKey, waiting at most waitMs for one; true while it
    // can still take keys.
    virtual bool TakeEvents(int waitMs) { return false; }
    // The program ends: give back what was taken.
    virtual void Shutdown() {}
};

constexpr int MAXPRESENTERS = 4;

// The installed presenters, told in the order they were added.
void AddPresenter(Presenter* p);
void RemovePresenter(Presenter* p);
bool HasPresenter(const Presenter* p);

// The console starts them at its first call and stops them when it is reset
// (tests); stopped presenters are told nothing. One added while they run is
// started at once.
void StartPresenters();
void StopPresenters();

// The notifications; each goes to every running presenter.
void PresentUpdate(bool force);
void PresentStdout(std::string_view text);
void PresentLine(std::string_view text);
void PresentGraphicsOn();
void PresentPausePoint(std::string_view screen);
void PresentSpeaker(bool on, int hz);
bool PresentEvents(int waitMs);  // true while one of them takes keys
void PresentShutdown();

}  // namespace tilmak::pc

// What shows the PC's screen to the user: the terminal (drawn or as plain
// lines), the window and the snapshots (src/presenter/). main installs them;
// the console and the PC's devices tell every installed presenter what
// happened. A presenter reads the display memory and the text cells; what
// else it shows (the screen file at a pause, the tone) is passed in.
#pragma once
#include <string>
#include <string_view>

namespace tilmak::pc {

// What a screen pause or key check shows, passed in by the interpreter.
struct PauseView {
    std::string_view screen;      // the file of the last LOAD (empty before the first)
    std::string_view section;     // the section's word: TILE16, PIC...
    std::string_view item;        // what one grabbed item is called: "16x16 tile"
    int items = 0;                // items grabbed from that screen
    bool statusScreen = false;    // the display is off: the status screen shows
    bool waits = false;           // the program now waits for a key
};

// What is on the display: "TILE16 from TILESE.LBM - 144 16x16 tiles
// grabbed", or the status screen.
std::string PauseWhat(const PauseView& v);
// What the keys do at a waiting pause.
inline constexpr std::string_view PAUSEKEYS = "any key: go on, Enter: no more pauses, Tab: display off, Esc: stop";
// The two on one line of at most width characters (the keys shortened first).
std::string PauseCaption(const PauseView& v, size_t width);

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
    // A screen pause or key check.
    virtual void PausePoint(const PauseView& view) {}
    // The speaker's tone starts (at hz) or ends.
    virtual void Speaker(bool on, int hz) {}
    // A presenter the user types into (the window) takes its pending events,
    // keys through PushKey, waiting at most waitMs for one; true while it
    // can still take keys.
    virtual bool TakeEvents(int waitMs) { return false; }
    // It shows the emulated display now (the window while open).
    virtual bool ShowsDisplay() const { return false; }
    // It reads the graphics display memory, now or later (a snapshot). The
    // default is yes: a test's presenter may look at anything.
    virtual bool ReadsDisplay() const { return true; }
    // The program ends: give back what was taken.
    virtual void Shutdown() {}
    // One run of a watch ends and another may follow: what lasts the whole
    // watch (the window) stays, the rest is given back as at the end.
    virtual void RunEnd() { Shutdown(); }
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

// Called before anything more is shown or told (every notification, every
// console call, every diagnostic): work a helper thread does for the main
// thread is settled there, so that its outcome comes in the order the user
// would see it without the thread. None when nothing is in hand.
inline void (*beforeShowing)() = nullptr;
inline void BeforeShowing() {
    if (beforeShowing) beforeShowing();
}

// The notifications; each goes to every running presenter.
void PresentUpdate(bool force);
void PresentStdout(std::string_view text);
void PresentLine(std::string_view text);
void PresentGraphicsOn();
void PresentPausePoint(const PauseView& view);
void PresentSpeaker(bool on, int hz);
bool PresentEvents(int waitMs);  // true while one of them takes keys
bool PresentersShowDisplay();    // one of them shows the display
// An installed presenter, running or not, reads the display memory. While
// none does, nothing that is drawn on it can be seen: the grab skips the
// drawing (and keeps every other state as it would have).
bool DisplayWatched();
void PresentShutdown();
void PresentRunEnd();

}  // namespace tilmak::pc

/*
 * Passes updates, text, sound and event calls on to a short list of presenters, in the order they
 * were added. The Present calls go through Tell, which reaches nobody until StartPresenters has
 * run or once StopPresenters has, so PresentShutdown and PresentRunEnd must come before the stop.
 * The list holds plain pointers and frees nothing: a presenter has to be removed before it is
 * destroyed. PauseWhat and PauseCaption only build the text for a pause.
 */
#include "platform/presenter.h"

namespace tilmak::pc {

static Presenter* presenters[MAXPRESENTERS];
static int numPresenters = 0;
static bool running = false;

void AddPresenter(Presenter* p) {
    if (!p || HasPresenter(p) || numPresenters == MAXPRESENTERS) return;
    presenters[numPresenters++] = p;
    // One added after StartPresenters would otherwise never be started.
    if (running) p->Start();
}

void RemovePresenter(Presenter* p) {
    for (int i = 0; i < numPresenters; i++) {
        if (presenters[i] == p) {
            for (int j = i + 1; j < numPresenters; j++) presenters[j - 1] = presenters[j];
            numPresenters--;
            return;
        }
    }
}

bool HasPresenter(const Presenter* p) {
    for (int i = 0; i < numPresenters; i++)
        if (presenters[i] == p) return true;
    return false;
}

void StartPresenters() {
    if (running) return;
    running = true;
    for (int i = 0; i < numPresenters; i++) presenters[i]->Start();
}

void StopPresenters() { running = false; }

// Every running presenter, walked over a copy: one may remove itself.
template <class F>
static void Tell(F&& f) {
    // Called even when no presenter is running.
    BeforeShowing();
    if (!running) return;
    Presenter* list[MAXPRESENTERS];
    int n = numPresenters;
    for (int i = 0; i < n; i++) list[i] = presenters[i];
    for (int i = 0; i < n; i++) f(*list[i]);
}

void PresentUpdate(bool force) {
    Tell([&](Presenter& p) { p.Update(force); });
}

void PresentStdout(std::string_view text) {
    Tell([&](Presenter& p) { p.Stdout(text); });
}

void PresentLine(std::string_view text) {
    Tell([&](Presenter& p) { p.Line(text); });
}

void PresentGraphicsOn() {
    Tell([](Presenter& p) { p.GraphicsOn(); });
}

void PresentPausePoint(const PauseView& view) {
    Tell([&](Presenter& p) { p.PausePoint(view); });
}

void PresentSpeaker(bool on, int hz) {
    Tell([&](Presenter& p) { p.Speaker(on, hz); });
}

bool PresentEvents(int waitMs) {
    bool taking = false;
    // TakeEvents stands before the ||, so that each presenter gets its turn even after one has
    // answered true.
    Tell([&](Presenter& p) { taking = p.TakeEvents(waitMs) || taking; });
    return taking;
}

bool PresentersShowDisplay() {
    bool shows = false;
    Tell([&](Presenter& p) { shows = shows || p.ShowsDisplay(); });
    return shows;
}

// Does not look at running: a presenter that reads the display counts before it is started too.
bool DisplayWatched() {
    for (int i = 0; i < numPresenters; i++)
        if (presenters[i]->ReadsDisplay()) return true;
    return false;
}

static std::string Count(const PauseView& v) {
    return std::to_string(v.items) + " " + std::string(v.item) + (v.items == 1 ? "" : "s");
}

std::string PauseWhat(const PauseView& v) {
    if (v.statusScreen) return "the status screen";
    if (v.screen.empty()) return std::string(v.section);
    return std::string(v.section) + " from " + std::string(v.screen) + " - " + Count(v) + " grabbed";
}

std::string PauseCaption(const PauseView& v, size_t width) {
    static constexpr std::string_view SHORTKEYS = "Key:on Enter:no pauses Tab:off Esc:stop";
    std::string what = PauseWhat(v);
    if (!v.waits) return what.substr(0, width);
    std::string line = what + " - " + std::string(PAUSEKEYS);
    if (line.size() <= width) return line;
    if (!v.statusScreen && !v.screen.empty())
        what = std::string(v.section) + " " + std::string(v.screen) + ": " + Count(v);
    line = what + "  " + std::string(SHORTKEYS);
    if (line.size() <= width) return line;
    // A long file name gives way: the keys are what the user needs.
    if (width < SHORTKEYS.size() + 3) return std::string(SHORTKEYS.substr(0, width));
    // SHORTKEYS has 39 characters: at width 80 the description keeps 39, and two spaces and the
    // keys fill the rest. Below width 42 not one character of it would fit, so the keys stand
    // alone.
    return what.substr(0, width - SHORTKEYS.size() - 2) + "  " + std::string(SHORTKEYS);
}

void PresentShutdown() {
    Tell([](Presenter& p) { p.Shutdown(); });
}

void PresentRunEnd() {
    Tell([](Presenter& p) { p.RunEnd(); });
}

}  // namespace tilmak::pc

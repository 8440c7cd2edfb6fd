#include "platform/presenter.h"

namespace tilmak::pc {

static Presenter* presenters[MAXPRESENTERS];
static int numPresenters = 0;
static bool running = false;

void AddPresenter(Presenter* p) {
    if (!p || HasPresenter(p) || numPresenters == MAXPRESENTERS) return;
    presenters[numPresenters++] = p;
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

void PresentPausePoint(std::string_view screen) {
    Tell([&](Presenter& p) { p.PausePoint(screen); });
}

void PresentSpeaker(bool on, int hz) {
    Tell([&](Presenter& p) { p.Speaker(on, hz); });
}

bool PresentEvents(int waitMs) {
    bool taking = false;
    Tell([&](Presenter& p) { taking = p.TakeEvents(waitMs) || taking; });
    return taking;
}

void PresentShutdown() {
    Tell([](Presenter& p) { p.Shutdown(); });
}

}  // namespace tilmak::pc

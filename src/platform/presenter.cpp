#include "platform/presenter.h"

namespace tilmak::pc {

static const PresenterStruct* presenters[MAXPRESENTERS];
static int numPresenters = 0;

void AddPresenter(const PresenterStruct* p) {
    if (!p || HasPresenter(p) || numPresenters == MAXPRESENTERS) return;
    presenters[numPresenters++] = p;
}

void RemovePresenter(const PresenterStruct* p) {
    for (int i = 0; i < numPresenters; i++) {
        if (presenters[i] == p) {
            for (int j = i + 1; j < numPresenters; j++) presenters[j - 1] = presenters[j];
            numPresenters--;
            return;
        }
    }
}

void ClearPresenters() { numPresenters = 0; }

bool HasPresenter(const PresenterStruct* p) {
    for (int i = 0; i < numPresenters; i++)
        if (presenters[i] == p) return true;
    return false;
}

void PresentUpdate(bool force) {
    for (int i = 0; i < numPresenters; i++)
        if (presenters[i]->update) presenters[i]->update(force);
}

void PresentStdout(const char* s, size_t n) {
    for (int i = 0; i < numPresenters; i++)
        if (presenters[i]->stdoutText) presenters[i]->stdoutText(s, n);
}

void PresentLine(const char* text) {
    for (int i = 0; i < numPresenters; i++)
        if (presenters[i]->line) presenters[i]->line(text);
}

void PresentShutdown() {
    // A presenter may remove itself while shutting down: walk a copy.
    const PresenterStruct* list[MAXPRESENTERS];
    int n = numPresenters;
    for (int i = 0; i < n; i++) list[i] = presenters[i];
    for (int i = 0; i < n; i++)
        if (list[i]->shutdown) list[i]->shutdown();
}

}  // namespace tilmak::pc

#include "driver/watch.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "core/runfiles.h"
#include "core/settings.h"
#include "platform/dosname.h"
#include "platform/filewatch.h"
#include "platform/keyboard.h"
#include "platform/presenter.h"
#include "platform/signals.h"

namespace tilmak {
namespace {

std::vector<std::string> Folders() {
    std::vector<std::string> folders = {"."};
    auto add = [&](const std::string& f) {
        if (!f.empty() && std::find(folders.begin(), folders.end(), f) == folders.end()) folders.push_back(f);
    };
    for (const std::string& in : InputFiles()) add(std::filesystem::path(in).parent_path().string());
    // The screens' folder, for a run that stopped before it read any.
    if (!path.empty()) add(pc::HostPath(path.substr(0, path.size() - 1)));
    return folders;
}

// The quiet time of this watch; a value it can't take is told once.
int QuietMs() {
    static bool told = false;
    const char* text = std::getenv("TILMAK_WATCH_QUIET_MS");
    bool valid = true;
    int ms = QuietTime(text, &valid);
    if (!valid && !told) {
        std::fprintf(stderr,
                     "tilmak: warning: TILMAK_WATCH_QUIET_MS=%s is no number of milliseconds from 0 to %d; "
                     "the watch waits %d ms\n",
                     text, MAXSETTLEMS, SETTLEMS);
        told = true;
    }
    return ms;
}

}  // namespace

int QuietTime(const char* text, bool* valid) {
    *valid = true;
    if (!text || !*text) return SETTLEMS;
    long ms = 0;
    for (const char* c = text; *c; c++) {
        if (*c < '0' || *c > '9' || ms > MAXSETTLEMS) {
            *valid = false;
            return SETTLEMS;
        }
        ms = ms * 10 + (*c - '0');
    }
    if (ms > MAXSETTLEMS) {
        *valid = false;
        return SETTLEMS;
    }
    return int(ms);
}

bool WaitForChange(bool lastRunFailed) {
    pc::FolderWatch watch;
    size_t watched = 0;
    for (const std::string& f : Folders()) watched += watch.Add(f);
    if (!watch.Ok() || watched == 0) {
        std::fprintf(stderr, "tilmak: error: the folders of the inputs can't be watched; the watch ends\n");
        return false;
    }
    using Clock = std::chrono::steady_clock;
    const int quietMs = QuietMs();
    // Saved while the run read them: that run is already out of date.
    bool pending = InputsChanged();
    bool lost = false;   // events were dropped: take it as a change
    Clock::time_point last = Clock::now();
    for (;;) {
        if (pc::StopRequested()) return false;
        // The window's keys and its close button; Esc ends the watch as it ends a run.
        pc::Key key;
        if (pc::KeyWaiting(&key)) {
            if (key.scan == 1) return false;
            pc::FlushTypeAhead();
        }
        const bool window = pc::PresentersShowDisplay();
        int waitMs = window ? 50 : -1;
        if (pending) waitMs = window ? std::min(50, quietMs) : quietMs;
        pc::FolderWatch::Changes c = watch.Wait(waitMs);
        lost = lost || c.overflow;
        bool relevant = c.overflow;
        for (const std::string& p : c.paths) relevant = relevant || lastRunFailed || IsInput(p);
        if (relevant) {
            pending = true;
            last = Clock::now();
        } else if (pending && Clock::now() - last >= std::chrono::milliseconds(quietMs)) {
            if (lastRunFailed || lost || InputsChanged()) return true;
            pending = false;   // touched, but no different
        }
    }
}

}  // namespace tilmak

// Linked into the program alone: tests install their own presenters.
#include "presenter/install.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "core/location.h"
#include "core/settings.h"
#include "platform/keyboard.h"
#include "platform/module.h"
#include "platform/presenter.h"
#include "presenter/plain.h"
#include "presenter/terminalscreen.h"
#ifdef TILMAK_SNAPSHOTS
#include "pngfile/module.h"
#include "presenter/snapshots.h"
#endif
#ifdef TILMAK_WINDOW
#include "presenter/window.h"
#endif

namespace tilmak::presenter {

void InstallConsole() {
    static TerminalScreen terminal;
    static PlainLines plain(stdout);
    static PausePrompt prompt(stderr, plain);
    struct stat st, err;
    bool drawn = TerminalUsable(STDOUT_FILENO);
    if (drawn) {
        pc::AddPresenter(&terminal);
        errorOnDisplay = isatty(STDERR_FILENO) && fstat(STDOUT_FILENO, &st) == 0 &&
                         fstat(STDERR_FILENO, &err) == 0 && st.st_rdev == err.st_rdev;
    } else {
        pc::AddPresenter(&plain);
    }
    if (isatty(STDIN_FILENO)) {
        pc::SetKeySource(pc::KEYS_TERMINAL, STDIN_FILENO);
        // Else a pause waits on a blank line and looks hung.
        if (!drawn) pc::AddPresenter(&prompt);
    } else if (fstat(STDIN_FILENO, &st) == 0) pc::SetKeySource(pc::KEYS_PIPE, STDIN_FILENO);
    else pc::SetKeySource(pc::KEYS_NONE, -1);
}

// Built in and its module at hand, not loaded: --version maps nothing of
// SDL2 or libpng.
bool WindowHeld() {
#ifdef TILMAK_WINDOW
    return pc::ModuleAtHand("window");
#else
    return false;
#endif
}

bool SnapshotsHeld() {
#ifdef TILMAK_SNAPSHOTS
    return pc::ModuleAtHand("png");
#else
    return false;
#endif
}

[[maybe_unused]] static bool Desktop() {
    const char* x = std::getenv("DISPLAY");
    const char* wl = std::getenv("WAYLAND_DISPLAY");
    return (x && *x) || (wl && *wl);
}

// A module that is missing costs only what it shows: the run goes on.
[[maybe_unused]] static void Missing(const std::string& what, const std::string& module, const std::string& why) {
    WarnRun(what + " needs " + pc::ModuleFile(module) + ": " + why + "; the run goes on without it");
}

void InstallDisplay() {
#ifdef TILMAK_SNAPSHOTS
    if (!snapshotDir.empty()) {
        std::string why;
        if (pngfile::Module(&why)) {
            static Snapshots snapshots(snapshotDir);
            pc::AddPresenter(&snapshots);
        } else {
            Missing("--snapshots", "png", why);
        }
    }
#endif
#ifdef TILMAK_WINDOW
    // With -OFF the display stays in text mode: there is no grab to show.
    if (!noWindow && !noshow && Desktop()) {
        std::string why;
        if (auto* module = static_cast<const WindowModule*>(pc::ModuleTable("window", &why))) {
            static pc::Presenter* window = module->make(soundOn);
            pc::AddPresenter(window);
        } else {
            Missing("the window", "window", why);
        }
    }
#endif
}

}  // namespace tilmak::presenter

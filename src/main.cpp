#include <csignal>

#include "driver/startup.h"
#include "platform/signals.h"
#include "presenter/install.h"

int main(int argc, char** argv) {
    // Under a file size limit a write that passes it fails (EFBIG) and the
    // run stops with the file's name, instead of dying without a word.
    std::signal(SIGXFSZ, SIG_IGN);
    // Ctrl+C, kill and a closed terminal stop the run as Esc does.
    tilmak::pc::InstallStopSignals();
    // The screen and the keys from the banner on; the window and the
    // snapshots once the command line has said whether to have them.
    tilmak::presenter::InstallConsole();
    tilmak::RunDisplay display;
    display.install = tilmak::presenter::InstallDisplay;
    display.console = tilmak::presenter::InstallConsole;
    display.window = tilmak::presenter::WindowHeld;
    display.snapshots = tilmak::presenter::SnapshotsHeld;
    return tilmak::TilmakMain(argc, argv, display);
}

// PNG snapshots of the display at every pause point (--snapshots=DIR), so a
// run without a screen can still be looked at. Nothing of the run depends
// on them: a snapshot that cannot be written is reported once and skipped,
// and leaves no partial file.
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "core/settings.h"
#include "core/state.h"
#include "platform/display.h"
#include "platform/presenter.h"
#include "pngfile/pngfile.h"

namespace tilmak::presenter {

namespace {

int sequence = 0;
uint32_t lastChanges = ~0u;
bool warned = false;

// The screen file's name without folder and extension: ART\TILESE.LBM -> TILESE.
std::string ScreenName() {
    std::string name = picname;
    size_t cut = name.find_last_of("\\/:");
    if (cut != std::string::npos) name = name.substr(cut + 1);
    size_t dot = name.find('.');
    if (dot != std::string::npos) name = name.substr(0, dot);
    std::string safe;
    for (char c : name) safe += (c == '\0' || c == '/' || c == '\\') ? '_' : c;
    return safe;
}

void Snapshot() {
    if (snapshotDir.empty() || picname[0] == 0) return;
    if (pc::displayChanges == lastChanges) return;  // nothing new since the last one
    std::vector<uint32_t> px = pc::DisplayToRGB();
    if (px.size() != 320u * 200u) return;             // text mode: the display is off
    lastChanges = pc::displayChanges;
    char seq[16];
    std::snprintf(seq, sizeof seq, "%04d", ++sequence);
    std::error_code ec;
    std::filesystem::create_directories(snapshotDir, ec);
    std::string file = (std::filesystem::path(snapshotDir) / (std::string(seq) + "-" + ScreenName() + ".png")).string();
    std::vector<uint8_t> rgb(px.size() * 3);
    for (size_t i = 0; i < px.size(); i++) {
        rgb[i * 3] = uint8_t(px[i] >> 16);
        rgb[i * 3 + 1] = uint8_t(px[i] >> 8);
        rgb[i * 3 + 2] = uint8_t(px[i]);
    }
    std::string why;
    if (!pngfile::WritePngFile(file, 320, 200, false, rgb.data(), why) && !warned) {
        warned = true;
        std::fprintf(stderr, "TILMAK: cannot write snapshot %s\n", file.c_str());
    }
}

struct Register {
    Register() { pc::pausePointHook = Snapshot; }
} registerSnapshots;

}  // namespace

}  // namespace tilmak::presenter

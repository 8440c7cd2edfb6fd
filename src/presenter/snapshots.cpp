// Nothing of the run depends on the snapshots: one that cannot be written is
// reported once and skipped, and leaves no partial file.
#include "presenter/snapshots.h"

#include <cstdio>
#include <filesystem>
#include <vector>

#include "platform/display.h"
#include "pngfile/pngfile.h"

namespace tilmak::presenter {

namespace {

// The screen file's name without folder and extension: ART\TILESE.LBM -> TILESE.
std::string ScreenName(std::string_view screen) {
    std::string name(screen);
    size_t cut = name.find_last_of("\\/:");
    if (cut != std::string::npos) name = name.substr(cut + 1);
    size_t dot = name.find('.');
    if (dot != std::string::npos) name = name.substr(0, dot);
    std::string safe;
    for (char c : name) safe += (c == '\0' || c == '/' || c == '\\') ? '_' : c;
    return safe;
}

}  // namespace

void Snapshots::PausePoint(std::string_view screen) {
    if (screen.empty()) return;
    if (pc::displayChanges == lastChanges_) return;  // nothing new since the last one
    std::vector<uint32_t> px = pc::DisplayToRGB();
    if (px.size() != 320u * 200u) return;             // text mode: the display is off
    lastChanges_ = pc::displayChanges;
    char seq[16];
    std::snprintf(seq, sizeof seq, "%04d", ++sequence_);
    std::error_code ec;
    std::filesystem::create_directories(dir_, ec);
    std::string file = (std::filesystem::path(dir_) / (std::string(seq) + "-" + ScreenName(screen) + ".png")).string();
    std::vector<uint8_t> rgb(px.size() * 3);
    for (size_t i = 0; i < px.size(); i++) {
        rgb[i * 3] = uint8_t(px[i] >> 16);
        rgb[i * 3 + 1] = uint8_t(px[i] >> 8);
        rgb[i * 3 + 2] = uint8_t(px[i]);
    }
    std::string why;
    if (!pngfile::WritePngFile(file, 320, 200, false, rgb.data(), why) && !warned_) {
        warned_ = true;
        std::fprintf(stderr, "TILMAK: cannot write snapshot %s\n", file.c_str());
    }
}

}  // namespace tilmak::presenter

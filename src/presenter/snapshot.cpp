// PNG snapshots of the display at every pause point (--snapshots=DIR), so a
// run without a screen can still be looked at. Nothing of the run depends
// on them: a snapshot that cannot be written is reported once and skipped.
#include <png.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "driver/extoptions.h"
#include "driver/script.h"
#include "platform/display.h"
#include "platform/presenter.h"

namespace tilmak::presenter {

namespace {

int sequence = 0;
uint32_t lastChanges = ~0u;
bool warned = false;

bool WritePng(const std::string& file, const std::vector<uint32_t>& px, int w, int h) {
    FILE* f = std::fopen(file.c_str(), "wb");
    if (!f) return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!png || !info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(f);
        return false;
    }
    png_init_io(png, f);
    png_set_IHDR(png, info, png_uint_32(w), png_uint_32(h), 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    std::vector<png_byte> row(size_t(w) * 3);
    for (int y = 0; y < h; y++) {
        for (int x = 0; x < w; x++) {
            uint32_t c = px[size_t(y) * size_t(w) + size_t(x)];
            row[size_t(x) * 3] = png_byte(c >> 16);
            row[size_t(x) * 3 + 1] = png_byte(c >> 8);
            row[size_t(x) * 3 + 2] = png_byte(c);
        }
        png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return std::fclose(f) == 0;
}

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
    if (!WritePng(file, px, 320, 200) && !warned) {
        warned = true;
        std::fprintf(stderr, "TILMAK: cannot write snapshot %s\n", file.c_str());
    }
}

struct Register {
    Register() { pc::pausePointHook = Snapshot; }
} registerSnapshots;

}  // namespace

}  // namespace tilmak::presenter

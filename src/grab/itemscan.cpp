#include "grab/itemscan.h"

#include <climits>
#include <cstring>

#include "core/location.h"
#include "core/settings.h"
#include "core/state.h"
#include "core/stop.h"
#include "store/databuffer.h"

namespace tilmak {

std::string ScriptLine() { return std::string(string, strnlen(string, sizeof string)); }

size_t FindAny(const std::string& line, size_t pos, const char* set) {
    if (pos == std::string::npos || pos >= line.size()) return std::string::npos;
    return line.find_first_of(set, pos);
}

int32_t ReadLong(const std::string& line, size_t pos) {
    if (pos == std::string::npos) return 0;
    size_t i = pos;
    while (i < line.size() && (line[i] == ' ' || (line[i] >= '\t' && line[i] <= '\r'))) i++;
    bool neg = false;
    if (i < line.size() && (line[i] == '-' || line[i] == '+')) neg = line[i++] == '-';
    // A 32-bit long saturates when the digits run over, as the script's other numbers do.
    int64_t v = 0;
    while (i < line.size() && line[i] >= '0' && line[i] <= '9') {
        v = v * 10 + (line[i++] - '0');
        if (v > int64_t(INT32_MAX) + 1) v = int64_t(INT32_MAX) + 1;
    }
    if (neg) return int32_t(-v);
    return v > INT32_MAX ? INT32_MAX : int32_t(v);
}

int32_t ScreenStride() {
    int32_t w = CurrentLBM.width < 0 ? 0 : CurrentLBM.width;
    return w / PixelsPerByte(format);
}

int32_t ScreenPixels() { return ScreenStride() * PixelsPerByte(format); }

void CheckScreens(const char* kind, bool masked) {
    char msg[200];
    if (lbmscreen.empty()) {
        std::snprintf(msg, sizeof msg, "You haven't loaded a screen for %s yet!", kind);
        errout(msg);
    }
    if (masked && maskscreen.empty()) {
        std::snprintf(msg, sizeof msg, "You haven't loaded a mask screen for %s yet!", kind);
        errout(msg);
    }
    CheckMaskScreen();
}

void CheckMaskScreen() {
    if (maskscreen.empty()) return;
    const LBMtype& s = screenfile.lbm;
    const LBMtype& m = maskfile.lbm;
    if (s.width == m.width && s.height == m.height && s.planes == m.planes) return;
    // Widths and heights as the files give them, 16 bits unsigned.
    char msg[300];
    std::snprintf(msg, sizeof msg,
                  "ERROR: The mask screen '%s' is %ux%u with %d planes, but its screen '%s' is %ux%u with %d planes!",
                  maskfile.name.c_str(), unsigned(uint16_t(m.width)), unsigned(uint16_t(m.height)), m.planes,
                  screenfile.name.c_str(), unsigned(uint16_t(s.width)), unsigned(uint16_t(s.height)), s.planes);
    errout(msg);
}

void CheckRectangle(const char* kind, const char* name, int32_t x, int32_t y, int32_t w, int32_t h) {
    int32_t rows = CurrentLBM.height < 0 ? 0 : CurrentLBM.height;
    if (x < 0 || y < 0 || w < 0 || h < 0 || x + w > ScreenPixels() || y + h > rows) {
        SetItem(std::string(kind) + " '" + name + "'", x, y, w, h);
        char msg[200];
        std::snprintf(msg, sizeof msg, "ERROR: The %s '%s' reaches outside the screen!", kind, name);
        errout(msg);
    }
}

void CheckNameLength(const char* kind, const std::string& name) {
    WarnName(kind, name, std::strcmp(kind, "SPRITE") == 0 ? "SPR" : kind);
    if (name.size() >= size_t(NAMELEN)) {
        char msg[200];
        std::snprintf(msg, sizeof msg, "ERROR: The %s name '%s' is longer than %d characters!", kind,
                      name.c_str(), NAMELEN - 1);
        errout(msg);
    }
}

void CheckRoom(int32_t size) {
    int64_t limit = bufmax;
    if (int64_t(databuffer.size()) < limit) limit = int64_t(databuffer.size());
    if (int64_t(offset) + size > limit) BufferTooSmall();
}

}  // namespace tilmak

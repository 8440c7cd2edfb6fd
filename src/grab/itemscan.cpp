/*
 * Turns the script's current line into the numbers, name and options of a grab, and stops the run
 * when the grab would not fit its screens or the buffer. GrabFont and GrabPics scan first and then
 * run the checks on the results, before a pixel is read or a byte stored. The scan moves one
 * position through the line, and a search that fails leaves NONE, which the later searches pass
 * on. The checks rest on shared state: CurrentLBM and format give the screen's size, offset and
 * databuffer the room left.
 */
#include "grab/itemscan.h"

#include <algorithm>
#include <cstring>

#include "core/location.h"
#include "core/number.h"
#include "core/settings.h"
#include "core/state.h"
#include "core/stop.h"
#include "store/databuffer.h"

namespace tilmak {

std::string ScriptLine() { return std::string(string, strnlen(string, sizeof string)); }

namespace {

constexpr std::string_view::size_type NONE = std::string_view::npos;
constexpr const char* SEPARATORS = ", ";
constexpr const char* CAPITALS = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";

// strpbrk on the line: the first position at or after pos holding one of
// set; NONE when pos is NONE or nothing is found.
size_t FindAny(std::string_view line, size_t pos, const char* set) {
    // NONE is the largest size_t, so this one test catches both a failed earlier search and a line
    // that ends before pos.
    if (pos >= line.size()) return NONE;
    return line.find_first_of(set, pos);
}

// Without a CR, find gives npos and substr keeps the whole text.
std::string_view CutAtCR(std::string_view s) { return s.substr(0, s.find('\r')); }

// Every position of the option text is looked at, so a key counts wherever
// it stands, also run together with the text before it (OX=1OY=2).
std::vector<GrabOption> ScanOptions(std::string_view opts) {
    static constexpr struct {
        std::string_view word;
        GrabOption::Key key;
    } keys[] = {{"OX=", GrabOption::OX}, {"OY=", GrabOption::OY}, {"SHIFTS=", GrabOption::SHIFTS}};
    std::vector<GrabOption> found;
    for (size_t i = 0; i < opts.size(); i++)
        for (const auto& k : keys)
            if (opts.substr(i).starts_with(k.word)) {
                // The number is not skipped: the outer loop goes on at i + 1, which is how a key
                // directly behind it is still found.
                found.push_back({k.key, ReadNumber<int32_t>(opts, i + k.word.size())});
                break;
            }
    return found;
}

}  // namespace

GrabLine ScanGrabLine(std::string_view line, const GrabForm& form) {
    constexpr size_t COLUMN6 = 5;
    GrabLine g;
    size_t at = form.inPlace ? COLUMN6 : FindAny(line, COLUMN6, form.starts);
    for (int i = 0; i < form.count && i < GRABNUMBERS; i++) {
        // Going to a separator first leaves the rest of the current number behind. In "GRAB
        // 12,8,32" the positions are 5, then the comma at 7 and the 8 at 8, then the comma at 9
        // and the 3 at 10.
        if (i > 0) at = FindAny(line, FindAny(line, at, SEPARATORS), form.starts);
        g.number[i] = ReadNumber<int16_t>(line, at);
    }
    if (form.name == GrabForm::NONAME) return g;

    const size_t after = FindAny(line, at, SEPARATORS);
    at = FindAny(line, after, CAPITALS);
    // With no capital letter left, name, before and options all stay empty.
    if (at == NONE) return g;
    g.before = line.substr(after, at - after);
    const size_t sep = form.name == GrabForm::WORD ? FindAny(line, at, SEPARATORS) : NONE;
    // A WORD name with nothing after it also lands here, and has no options.
    if (sep == NONE) {
        g.name = CutAtCR(line.substr(at));
    } else {
        g.name = line.substr(at, sep - at);
        g.options = ScanOptions(line.substr(sep));
    }
    return g;
}

int32_t ScreenStride() {
    int32_t w = CurrentLBM.width < 0 ? 0 : CurrentLBM.width;
    // The division drops a last partly filled byte: at 8 pixels per byte, a width of 321 gives 40
    // bytes, and ScreenPixels then reports 320.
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
    // Runs for unmasked grabs too, so a mismatched mask screen stops those as well.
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
    // Touching the edge is allowed: on a 320-pixel row, x = 312 with w = 8 passes and x = 320 with
    // w = 8 does not.
    if (x < 0 || y < 0 || w < 0 || h < 0 || x + w > ScreenPixels() || y + h > rows) {
        SetItem(std::string(kind) + " '" + name + "'", x, y, w, h);
        char msg[200];
        std::snprintf(msg, sizeof msg, "ERROR: The %s '%s' reaches outside the screen!", kind, name);
        errout(msg);
    }
}

void CheckNameLength(const char* kind, const std::string& name) {
    // GrabPics copies the name into its NAMELEN-byte entry without a length test of its own, so it
    // depends on this one.
    if (name.size() >= size_t(NAMELEN)) {
        char msg[200];
        std::snprintf(msg, sizeof msg, "ERROR: The %s name '%s' is longer than %d characters!", kind,
                      name.c_str(), NAMELEN - 1);
        errout(msg);
    }
    const bool sprite = std::strcmp(kind, "SPRITE") == 0;
    const NameKind k = sprite ? NameKind::SPRITE : std::strcmp(kind, "PICM") == 0 ? NameKind::PICM : NameKind::PIC;
    // The line is scanned again for what its scan passed over before the name.
    ClaimName(k, name, ScanGrabLine(ScriptLine(), sprite ? SPRITEGRAB : PICGRAB).before);
}

void CheckRoom(int32_t size) {
    int64_t limit = bufmax;
    // The smaller of bufmax and the real buffer size counts. An item ending exactly at the limit
    // fits, and a size of 0 tests offset alone, as GrabFont does after leaving room for its
    // header.
    if (int64_t(databuffer.size()) < limit) limit = int64_t(databuffer.size());
    if (int64_t(offset) + size > limit) BufferTooSmall();
}

// An item of background alone: colour 0 everywhere (0 bits in every
// layout) or, masked, every pixel transparent (mask bits of 1, the mask
// block first).
bool IsBackground(uint32_t at, uint32_t size, uint32_t maskBytes) {
    // An empty item must be turned away here, since all_of is true for an empty range.
    if (size == 0 || size_t(at) + size > databuffer.size()) return false;
    const uint8_t* item = databuffer.data() + at;
    // Only the mask block decides for a masked item; its data bytes are not looked at.
    if (maskBytes) return std::all_of(item, item + std::min(maskBytes, size), [](uint8_t b) { return b == 0xFF; });
    return std::all_of(item, item + size, [](uint8_t b) { return b == 0; });
}

void WarnIfBackground(const char* kind, const std::string& name, uint32_t at, uint32_t size, uint32_t maskBytes) {
    if (IsBackground(at, size, maskBytes))
        Warn(std::string("the ") + kind + " '" + name + "' is background alone (" +
             (maskBytes ? "every pixel of its mask is transparent" : "colour 0 everywhere") +
             "): is the rectangle where the art is?");
}


}  // namespace tilmak

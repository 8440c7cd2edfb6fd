// The colours of the screens: the palette files of --palette=FILE, read by
// what they hold (an IFF screen's CMAP, an indexed PNG's PLTE, a GIMP or JASC
// text palette, or 768 bytes of 8-bit RGB), and the colour map of a screen
// just read, against the colours its numbers stand for in the game.
#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/adapters.h"
#include "core/location.h"
#include "core/palettefile.h"
#include "core/runfiles.h"
#include "core/settings.h"
#include "core/state.h"
#include "core/stop.h"
#include "platform/display.h"
#include "platform/dosname.h"
#include "pngfile/pngread.h"
#include "screen/lbmload.h"
#include "store/databuffer.h"

namespace tilmak {

std::vector<uint8_t> ReadPaletteFile(const std::string& name) {
    std::vector<uint8_t> bytes;
    auto stop = [&](const std::string& tail) { errout("The palette file '" + name + "'" + tail); };
    if (!pc::FileExists(name)) {
        StopIfNotAFile("The palette file '" + name + "'", name, "palette file", "a palette");
        stop(" doesn't exist!");
    }
    RecordInput(pc::HostPath(name));
    LoadWholeFile(name.c_str(), [&](int32_t len) {
        if (len <= 0) stop(" is empty!");
        if (uint32_t(len) > lbmmemmax) stop(" is too large for a palette!");
        bytes.resize(size_t(len));
        return bytes.data();
    });

    palettefile::Read r = palettefile::ReadBytes(bytes);
    if (r.png) {
#ifdef TILMAK_PNG_SCREENS
        pngfile::PngImage img;
        std::string why;
        if (!pngfile::ReadPng(bytes.data(), bytes.size(), lbmmemmax, img, why)) stop(" " + why + "!");
        r = palettefile::PngPalette(img.indexed, img.palette);
#else
        stop(" is a PNG file, and this TILMAK is built without libpng!");
#endif
    }
    if (!r.fault.empty()) stop(r.fault);
    return r.rgb;
}

}  // namespace tilmak

// ---------------------------------------------------------------- the screen's colour map

namespace tilmak {
namespace {

std::vector<uint8_t> colourmap;   // the colour map of the last screen read (up to 256 colours)
int colourplanes = 0;             // the planes of its screen
uint16_t colourwidth = 0;         // its width before the padding to whole bytes

uint32_t RgbAt(const std::vector<uint8_t>& rgb, size_t i) {
    return (uint32_t(rgb[3 * i]) << 16) | (uint32_t(rgb[3 * i + 1]) << 8) | rgb[3 * i + 2];
}

std::string HexColour(uint32_t rgb) {
    char s[8];
    std::snprintf(s, sizeof s, "#%06X", unsigned(rgb & 0xFFFFFF));
    return s;
}

// The colours the screen's numbers stand for in the game: the adapter's, or
// on VGA those of --palette (none without it: the screen's own map is the
// game's then). fuzzy: levels within 24 count as the same, as paint programs
// round the adapter's levels differently (AAh, A8h, A0h).
struct GameColours {
    std::vector<uint8_t> rgb;
    bool fuzzy = false;
    std::string name;   // "the EGA colours", "the palette 'GAME.PAL'"
    std::string one;    // "EGA colour", "colour ... of 'GAME.PAL'"
};

bool Same(const uint8_t* a, const uint8_t* b, bool fuzzy) {
    for (int c = 0; c < 3; c++)
        if (fuzzy ? std::abs(int(a[c]) - int(b[c])) > 24 : a[c] != b[c]) return false;
    return true;
}

// A screen of 2 (CGA), 4 (EGA) or 8 (VGA) planes in its converted layout,
// pixel by pixel.
struct Layout {
    std::vector<uint8_t>& s;
    int planes;
    uint32_t width, height;   // width: padded to whole bytes

    uint8_t Get(uint32_t x, uint32_t y) const {
        if (planes == 8) return s[size_t(y) * width + x];
        if (planes == 2) return uint8_t((s[size_t(y) * (width / 4) + x / 4] >> (6 - 2 * (x % 4))) & 3);
        uint8_t v = 0;
        const size_t plane = size_t(width / 8) * height, at = size_t(y) * (width / 8) + x / 8;
        for (int p = 0; p < 4; p++) v = uint8_t(v | (((s[p * plane + at] >> (7 - x % 8)) & 1) << p));
        return v;
    }
    void Put(uint32_t x, uint32_t y, uint8_t v) {
        if (planes == 8) {
            s[size_t(y) * width + x] = v;
        } else if (planes == 2) {
            uint8_t& b = s[size_t(y) * (width / 4) + x / 4];
            const int shift = 6 - 2 * int(x % 4);
            b = uint8_t((b & ~(3 << shift)) | ((v & 3) << shift));
        } else {
            const size_t plane = size_t(width / 8) * height, at = size_t(y) * (width / 8) + x / 8;
            const uint8_t bit = uint8_t(0x80 >> (x % 8));
            for (int p = 0; p < 4; p++)
                s[p * plane + at] = uint8_t((v >> p) & 1 ? s[p * plane + at] | bit : s[p * plane + at] & ~bit);
        }
    }
};

// The old check of the colour numbers: a CGA or EGA map not in the
// adapter's order warns of its first colour that differs.
void WarnOfOrder(char adapter, const GameColours& game) {
    const size_t n = std::min(colourmap.size(), game.rgb.size()) / 3;
    for (size_t i = 0; i < n; i++) {
        if (Same(&colourmap[3 * i], &game.rgb[3 * i], true)) continue;
        Warn("'" + ScreenName() + "' has colour " + std::to_string(i) + " as " + HexColour(RgbAt(colourmap, i)) +
             " where the " + (adapter == 'C' ? "CGA" : "EGA") + " shows colour " + std::to_string(i) + " as " +
             HexColour(RgbAt(game.rgb, i)) +
             ": the game shows other colours than the paint program; draw with the adapter's palette "
             "(docs/screens.md: Drawing your screens) or map the picture onto it");
        return;
    }
}

}  // namespace

void KeepColourMap(const uint8_t* rgb, size_t bytes, int planes, uint16_t width) {
    colourmap.assign(rgb, rgb + std::min<size_t>(bytes, 768) / 3 * 3);
    colourplanes = planes;
    colourwidth = width;
}

void ResetColourMap() {
    colourmap.clear();
    colourplanes = 0;
    colourwidth = 0;
}

void CheckColourMap(char adapter) {
    const AdapterStruct* a = FindAdapter(adapter);
    if (!a || colourplanes != a->planes || colourmap.empty()) return;   // the depth stop comes instead
    GameColours game;
    if (a->planes == 8) {
        if (paletteFile.empty()) return;
        game.rgb = MatchPalette();
        game.rgb.resize(game.rgb.size() / 3 * 3);
        game.name = "the palette '" + paletteFile + "'";
        game.one = "colour";
    } else {
        for (int i = 0; i < a->colours; i++) {
            const uint32_t c = (a->planes == 2 ? pc::cgaPalette : pc::egaPalette)[i];
            game.rgb.insert(game.rgb.end(), {uint8_t(c >> 16), uint8_t(c >> 8), uint8_t(c)});
        }
        game.fuzzy = true;
        game.name = std::string("the ") + a->name + " colours";
        game.one = std::string(a->name) + " colour";
    }
    const size_t entries = colourmap.size() / 3, gameEntries = game.rgb.size() / 3;
    // The map in the game's order as far as both go: the numbers are right.
    bool inOrder = true;
    for (size_t i = 0; i < std::min(entries, gameEntries) && inOrder; i++)
        inOrder = Same(&colourmap[3 * i], &game.rgb[3 * i], game.fuzzy);
    if (inOrder) return;

    Layout screen{lbmscreen, a->planes, uint32_t(uint16_t(CurrentLBM.width)), uint32_t(uint16_t(CurrentLBM.height))};
    const uint32_t width = std::min<uint32_t>(colourwidth, screen.width);
    if (lbmscreen.size() < size_t(screen.width) * screen.height * size_t(a->planes) / 8) return;
    std::array<bool, 256> used{};
    for (uint32_t y = 0; y < screen.height; y++)
        for (uint32_t x = 0; x < width; x++) used[screen.Get(x, y)] = true;

    // What each number the screen draws with is in the game's colours: its
    // own number, another one, or none (-1).
    std::array<int, 256> becomes;
    becomes.fill(-1);
    int moved = -1, missing = -1;
    for (int n = 0; n < 256; n++) {
        if (!used[n]) continue;
        // A number without a colour in the map can only be taken as it is.
        if (size_t(n) >= entries) {
            if (a->planes != 8) WarnOfOrder(adapter, game);
            return;
        }
        if (size_t(n) < gameEntries && Same(&colourmap[3 * n], &game.rgb[3 * n], game.fuzzy)) {
            becomes[n] = n;
            continue;
        }
        for (size_t j = 0; j < gameEntries && becomes[n] < 0; j++)
            if (Same(&colourmap[3 * n], &game.rgb[3 * j], game.fuzzy)) becomes[n] = int(j);
        if (becomes[n] >= 0 && moved < 0) moved = n;
        if (becomes[n] < 0 && missing < 0) missing = n;
    }
    // The map holds the game's colours in another order only when one stands
    // under another number, none twice, and they are most of those the
    // screen draws with; any other map is drawn by number, as the numbers
    // have always been read (a grey ramp, a map of black, a paint program's
    // own colours).
    int usedCount = 0, found = 0;
    std::array<bool, 256> taken{};
    bool twice = false;
    for (int n = 0; n < 256; n++) {
        if (!used[n]) continue;
        usedCount++;
        if (becomes[n] < 0) continue;
        found++;
        twice = twice || taken[size_t(becomes[n])];
        taken[size_t(becomes[n])] = true;
    }
    if (moved < 0 || twice || 2 * found <= usedCount) {
        if (a->planes != 8) WarnOfOrder(adapter, game);
        return;
    }
    const std::string file = "'" + ScreenName() + "'";
    const std::string reordered = file + " holds " + game.name + " under other numbers (its colour " +
                                  std::to_string(moved) + " is " + game.one + " " + std::to_string(becomes[moved]) +
                                  (a->planes == 8 ? " there" : "") + ")";
    if (missing >= 0) {
        uint32_t fx = 0, fy = 0;
        [&] {
            for (uint32_t y = 0; y < screen.height; y++)
                for (uint32_t x = 0; x < width; x++)
                    if (screen.Get(x, y) == missing) {
                        fx = x, fy = y;
                        return;
                    }
        }();
        size_t best = 0;
        long bestd = -1;
        for (size_t j = 0; j < gameEntries; j++) {
            long d = 0;
            for (int c = 0; c < 3; c++) {
                const long v = long(colourmap[3 * size_t(missing) + c]) - game.rgb[3 * j + c];
                d += v * v;
            }
            if (bestd < 0 || d < bestd) bestd = d, best = j;
        }
        const std::string nearest =
            gameEntries ? "the nearest is colour " + std::to_string(best) + ", " + HexColour(RgbAt(game.rgb, best))
                        : "it holds no colour";
        errout((std::strcmp(typestr, "PNG ") == 0 ? "The PNG screen " : "The ILBM screen ") + file +
                   " has the colour " + HexColour(RgbAt(colourmap, size_t(missing))) + " (its colour " +
                   std::to_string(missing) + ") at " + std::to_string(fx) + "," + std::to_string(fy) +
                   ", which " + game.name + (a->planes == 8 ? " doesn't" : " don't") + " hold (" + nearest +
                   "). Draw with those colours only!",
               reordered + ", so its pixels are read by colour, and this one is none of them");
    }
    for (uint32_t y = 0; y < screen.height; y++)
        for (uint32_t x = 0; x < width; x++) screen.Put(x, y, uint8_t(becomes[screen.Get(x, y)]));
    // The display shows the numbers in the colours they now stand for.
    if (a->planes == 8 && !noshow) {
        uint8_t dac[768] = {};
        for (size_t i = 0; i < std::min<size_t>(game.rgb.size(), 768); i++) dac[i] = uint8_t(game.rgb[i] >> 2);
        pc::LoadDAC(0, 256, dac);
    }
    Note(reordered + ": its pixels are taken by colour, not by number");
}

}  // namespace tilmak

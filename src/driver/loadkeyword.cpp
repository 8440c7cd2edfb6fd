// The LOAD keyword: the pause before a new screen, the screen and its mask
// read into the adapter's layout, the display made ready for the grab.
#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "core/console.h"
#include "core/settings.h"
#include "core/state.h"
#include "core/stop.h"
#include "driver/pause.h"
#include "driver/script.h"
#include "grab/primitives.h"
#include "platform/display.h"
#include "platform/dosname.h"
#include "platform/presenter.h"
#include "screen/lbmload.h"
#include "screen/readahead.h"
#include "store/databuffer.h"

namespace tilmak {
namespace {

bool MaskedType(grabtype t) { return datakinds[newtype[t]].masked; }

// The files chosen for the stems of the LOADs read ahead last.
std::vector<std::pair<std::string, std::string>> chosenAhead;

// Screen names are 64-byte buffers that the reader completes in place.
void BuildName(char* dest, const std::string& name) {
    if (name.size() >= sizeof picname) {
        errout("The screen name '" + name + "' is longer than " + std::to_string(sizeof picname - 1) +
               " characters!");
    }
    std::memset(dest, 0, sizeof picname);
    std::memcpy(dest, name.data(), name.size());
}

// The stems of the files a LOAD of name reads in a section of type t: the
// screen's, and the mask's for the masked kinds (empty otherwise).
struct LoadStems {
    std::string screen, mask;
};
LoadStems StemsOfLoad(const char* name, grabtype t) {
    // The argument runs to the end of the line; its line end is no part of it.
    std::string base = name;
    while (!base.empty() && (base.back() == '\r' || base.back() == '\n')) base.pop_back();
    base = path + base;
    return {base + format, MaskedType(t) ? base + "M" + format : std::string()};
}

// The file for stem: stem + ".LBM" as LOAD has always named the screen; only
// when no such file exists, the first of stem + ".IFF" and stem + ".PNG" that
// does. When none exists, the .LBM name (the reader's stop is the one it
// always was), and missing gets the names looked for.
std::string ChosenName(const std::string& stem, std::string& missing) {
    missing.clear();
    for (const char* extension : {".LBM", ".IFF", ".PNG"})
        if (pc::FileExists(stem + extension)) return stem + extension;
    std::string upper = stem;
    for (char& c : upper) c = char(std::toupper(static_cast<unsigned char>(c)));
    missing = "looked for '" + upper + ".LBM', '" + upper + ".IFF' and '" + upper + ".PNG'; none of them exists";
    return stem + ".LBM";
}

// The chosen name into dest; a stem too long for it stops with its .LBM name.
void ChooseName(char* dest, const std::string& stem, std::string& missing) {
    BuildName(dest, stem + ".LBM");
    BuildName(dest, ChosenName(stem, missing));
}

void CheckDepth(const ScreenFile& file) {
    const AdapterStruct& a = Adapter();
    if (file.lbm.planes == a.planes) return;
    errout("The screen '" + file.name + "' isn't " + a.article + " " + a.name + " screen!",
           DepthHint(file.name, file.lbm.planes));
}

}  // namespace

void LoadKeyword(const char* name, int16_t grabbed) {
    if (!fastgrab && grabbed > 0) ScreenPause(true);
    KeyCheck(true);

    const LoadStems stems = StemsOfLoad(name, type);
    std::string missing;
    ChooseName(picname, stems.screen, missing);

    FlushData();

    std::vector<uint8_t>().swap(lbmscreen);
    std::vector<uint8_t>().swap(maskscreen);
    screenfile = maskfile = ScreenFile{};
    lbmscreen = LoadLBM(picname, &CurrentLBM, missing);
    screenfile = ScreenFile{CurrentLBM, picname};
    CheckColourMap(format);

    // What nobody can see is not drawn; the random number is drawn all the
    // same, and the colour chosen with it.
    const bool seen = pc::DisplayWatched();
    if (!noshow && !SkipToStart && seen) pc::ClearGraphics(format);

    if (MaskedType(type)) {
        char maskname[sizeof picname];
        ChooseName(maskname, stems.mask, missing);
        if (!noshow) {
            const uint16_t r = uint16_t(std::rand() % 32768);
            int16_t colour = seen ? pc::PaintMaskBackground(format, r) : pc::MaskBackgroundColour(format, r);
            if (format == 'E') ScreenColor = colour;
        }
        // No mask screen at all: the screen's own alpha, where it has one.
        if (!missing.empty() && AlphaMask(maskscreen, &CurrentLBM)) {
            maskfile = ScreenFile{CurrentLBM, picname};
        } else {
            if (!missing.empty()) missing += "; a PNG screen with alpha would serve as its own mask";
            maskscreen = LoadLBM(maskname, &CurrentLBM, missing);
            maskfile = ScreenFile{CurrentLBM, maskname};
        }
    }

    if (!noshow) {
        // Row 24, column 0 of the screen, under the grabbed items.
        window(1, 1, 80, 25);
        gotoxy(1, 25);
        StdPrintf("%s - %s", typelist[type], picname);
        window(2, 8, 78, 19);
    } else {
        cprintf("\r\nGrabbing from %s - %s", typelist[type], picname);
        clreol();
    }

    // Both files must suit the adapter, the screen first: the mask is read
    // in the same layout.
    CheckDepth(screenfile);
    if (MaskedType(type)) CheckDepth(maskfile);
    ReadNextLoadAhead(true);
}

void ReadNextLoadAhead(bool inSection) {
    if (RunThreads() < 2) return;
    // A few LOADs ahead: the thread is not always given a core at once, and
    // a GRAB may take less time than a decode.
    constexpr size_t AHEAD = 8;
    std::vector<std::string> files;
    std::vector<std::pair<std::string, std::string>> now;
    std::string missing;
    auto add = [&](const ComingLoad& load) {
        const LoadStems stems = StemsOfLoad(load.arg.c_str(), load.t);
        for (const std::string& stem : {stems.screen, stems.mask}) {
            if (stem.empty()) continue;
            // A name too long for its buffer stops that LOAD before anything is read.
            if (stem.size() + 4 >= sizeof picname) return false;
            // Chosen once while the LOAD is in sight: a guess gone stale
            // costs the LOAD its decode made ahead, nothing else.
            auto known = std::find_if(chosenAhead.begin(), chosenAhead.end(),
                                      [&](const auto& c) { return c.first == stem; });
            now.emplace_back(stem, known != chosenAhead.end() ? known->second : ChosenName(stem, missing));
            files.push_back(now.back().second);
        }
        return true;
    };
    for (const ComingLoad& load : PeekNextLoads(inSection, AHEAD))
        if (!add(load)) break;
    chosenAhead = std::move(now);
    if (!files.empty()) ReadAhead(files);
}

void ResetLoadAhead() { chosenAhead.clear(); }

}  // namespace tilmak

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

// What a LOAD argument that found no file may have wrong, for the hint:
// blanks at its end, which are part of the name but invisible in the line,
// and an ending of its own, where LOAD adds the letter and the ending.
std::string NameHints(const char* name) {
    std::string arg = name;
    while (!arg.empty() && (arg.back() == '\r' || arg.back() == '\n')) arg.pop_back();
    std::string hints;
    const size_t kept = arg.find_last_not_of(" \t") + 1;   // 0 for a name of blanks
    if (kept < arg.size()) {
        const std::string end = arg.substr(kept);
        const bool tabs = end.find('\t') != std::string::npos, blanks = end.find(' ') != std::string::npos;
        const std::string what = blanks && tabs ? "blanks and tabs" : tabs ? "tab" : "blank";
        hints += "; the LOAD name '" + arg + "' ends in " +
                 (end.size() == 1 ? "a " + what + ", which is" : std::to_string(end.size()) + " " + what +
                                                                    (tabs && blanks ? "" : "s") + ", which are") +
                 " part of the file's name: remove " + (end.size() == 1 ? "it" : "them");
    }
    const std::string bare = arg.substr(0, kept);
    const size_t dot = bare.rfind('.');
    if (dot == std::string::npos || dot == 0) return hints;
    const std::string ending = bare.substr(dot);
    if (ending != ".LBM" && ending != ".IFF" && ending != ".PNG") return hints;
    std::string stem = bare.substr(0, dot);
    // The file named is there with its letter (TITLEE.LBM): the LOAD is TITLE.
    const bool named = stem.size() > 1 && stem.back() == format && pc::FileExists(path + bare);
    if (named) stem.pop_back();
    return hints + "; LOAD adds the adapter's letter and the ending itself: write 'LOAD " + stem + "' for " +
           (named ? "" : "a file named ") + stem + format + ending;
}

// A PBM has a byte a pixel, so it has 8 planes whatever colours it uses.
std::string PbmDepthHint(const std::string& file, const std::vector<uint8_t>& pixels) {
    const AdapterStruct& a = Adapter();
    const int top = pixels.empty() ? 0 : *std::max_element(pixels.begin(), pixels.end());
    const std::string colours = "colours 0 to " + std::to_string(a.colours - 1);
    return "'" + file + "' is a PBM file, and a PBM has 8 bitplanes (a byte a pixel)" +
           (top < a.colours ? " even when it holds only " + colours + ", as this one does"
                            : "; this one holds colours up to " + std::to_string(top) + ", and " + a.article + " " +
                                  a.name + " screen takes " + colours) +
           ": save it as an ILBM of " + std::to_string(a.planes) + " bitplanes, or as a PNG";
}

void CheckDepth(const ScreenFile& file, bool pbm, const std::vector<uint8_t>& pixels) {
    const AdapterStruct& a = Adapter();
    if (file.lbm.planes == a.planes) return;
    errout("The screen '" + file.name + "' isn't " + a.article + " " + a.name + " screen!",
           pbm && file.lbm.planes == 8 ? PbmDepthHint(file.name, pixels) : DepthHint(file.name, file.lbm.planes));
}

bool ReadAPbm() { return std::strcmp(typestr, "PBM ") == 0; }

}  // namespace

void LoadKeyword(const char* name, int16_t grabbed) {
    if (!fastgrab && grabbed > 0) ScreenPause(true);
    KeyCheck(true);

    const LoadStems stems = StemsOfLoad(name, type);
    std::string missing;
    ChooseName(picname, stems.screen, missing);
    if (!missing.empty()) missing += NameHints(name);

    FlushData();

    std::vector<uint8_t>().swap(lbmscreen);
    std::vector<uint8_t>().swap(maskscreen);
    screenfile = maskfile = ScreenFile{};
    lbmscreen = LoadLBM(picname, &CurrentLBM, missing);
    screenfile = ScreenFile{CurrentLBM, picname};
    const bool screenPbm = ReadAPbm();
    CheckColourMap(format);

    // What nobody can see is not drawn; the random number is drawn all the
    // same, and the colour chosen with it.
    const bool seen = pc::DisplayWatched();
    if (!noshow && !SkipToStart && seen) pc::ClearGraphics(format);

    bool maskPbm = false;
    if (MaskedType(type)) {
        char maskname[sizeof picname];
        ChooseName(maskname, stems.mask, missing);
        if (!missing.empty()) missing += NameHints(name);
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
            maskPbm = ReadAPbm();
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
    CheckDepth(screenfile, screenPbm, lbmscreen);
    if (MaskedType(type)) CheckDepth(maskfile, maskPbm, maskscreen);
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

// GrabPics: a named rectangle, given in cells of 8 pixels, with a mask block
// first for masked pictures.
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

#include "core/location.h"
#include "core/settings.h"
#include "core/state.h"
#include "core/stop.h"
#include "grab/grabbers.h"
#include "grab/items.h"
#include "grab/itemscan.h"
#include "grab/primitives.h"
#include "store/databuffer.h"

namespace tilmak {
namespace {

// A picture's name runs to the end of its line, so a "; note" after it was
// taken into it, and into the header's symbol; it ends at the ';' now, as
// the other GRAB lines leave their notes out, with the blanks before it.
std::string WithoutNote(const char* kind, const std::string& name) {
    const size_t semicolon = name.find(';');
    if (semicolon == std::string::npos) return name;
    // The name begins with a capital letter, so something stays before the ';'.
    const size_t end = semicolon == 0 ? std::string::npos : name.find_last_not_of(" \t", semicolon - 1);
    const std::string cut = end == std::string::npos ? std::string() : name.substr(0, end + 1);
    // The note as written: the line is upper-cased in place, so it ends the raw line too.
    std::string note = name.substr(semicolon);
    const std::string& raw = place.text;
    if (raw.size() >= note.size()) {
        std::string tail = raw.substr(raw.size() - note.size());
        std::string upper = tail;
        for (char& c : upper) c = char(std::toupper(static_cast<unsigned char>(c)));
        if (upper == note) note = tail;
    }
    Warn("'" + note + "' after the " + kind + " name is a note and no part of it: the " + kind + " is named '" +
         cut + "' (earlier versions named it '" + name + "')");
    return cut;
}

}  // namespace

void GrabPics(grabtype gtype) {
    const bool masked = gtype == PICMTYPE;
    const datakind d = newtype[gtype];
    const char* kind = datakinds[d].word;
    std::vector<PicStruct>& sizes = masked ? PicmTable : PicTable;
    std::vector<char>& names = masked ? PicMNames : PicNames;
    std::vector<int32_t>& offs = masked ? PicMOffs : PicOffs;

    if (Data[d].num >= maxpics)
        StopKeepingTmpFiles({"ERROR: You have reached the limit of PICS that can be grabbed.\n",
                             "       A change to TILMAK is required -- contact Zelvane!\n"});
    // The tables come from start-up; never index past them.
    const uint16_t n = Data[d].num;
    if (sizes.size() < size_t(n) + 1) sizes.resize(size_t(n) + 1);
    if (offs.size() < size_t(n) + 2) offs.resize(size_t(n) + 2);
    if (names.size() < size_t(n + 1) * NAMELEN) names.resize(size_t(n + 1) * NAMELEN);

    const GrabLine g = ScanGrabLine(ScriptLine(), PICGRAB);
    const int16_t x = g.number[0], y = g.number[1], w = g.number[2], h = g.number[3];
    const std::string name = WithoutNote(kind, g.name);

    CheckNameLength(kind, name);
    CheckScreens(kind, masked);
    CheckRectangle(kind, name.c_str(), 8 * int32_t(x), 8 * int32_t(y), 8 * int32_t(w), 8 * int32_t(h));

    // A cell is 8 pixels of 8 rows; its bytes are the adapter's.
    const AdapterStruct& a = Adapter();
    const int32_t cells = int32_t(w) * h;
    const int32_t size = int32_t(ItemBytes(a, uint32_t(8 / a.pixelsPerByte), 8, masked)) * cells;
    const auto stored = uint16_t(8 / a.pixelsPerByte * w);
    CheckRoom(size);

    // The rectangle lies inside the screen, so every pixel number fits in 16 bits.
    const auto X = int16_t(8 * x), Y = int16_t(8 * y), W = int16_t(8 * w), H = int16_t(8 * h);
    if (masked) {
        DoMGrab(X, Y, W, H, uint32_t(offset), 0, gtype);
        DoMBlit(X, Y, W, H, 0, 0);
    } else {
        DoGrab(X, Y, W, H, uint32_t(offset));
        DoBlit(X, Y, W, H);
    }
    WarnIfBackground(kind, name, uint32_t(offset), uint32_t(size),
                     masked ? uint32_t(size) - ItemBytes(a, uint32_t(8 / a.pixelsPerByte), 8, false) * uint32_t(cells)
                            : 0);
    offset += size;

    sizes[n] = PicStruct{stored, uint16_t(H)};
    char* entry = NameEntry(names, n);
    std::memset(entry, 0, NAMELEN);
    std::memcpy(entry, name.data(), name.size());
    offs[n] = Data[d].offset;
    offs[n + 1] = Data[d].offset + size;
    Data[d].offset += size;
    Data[d].num++;
    CheckBuffer();
}

}  // namespace tilmak

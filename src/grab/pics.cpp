// GrabPics: a named rectangle, given in cells of 8 pixels, with a mask block
// first for masked pictures.
#include <cstdio>
#include <cstring>

#include "core/settings.h"
#include "core/state.h"
#include "core/stop.h"
#include "grab/grabbers.h"
#include "grab/items.h"
#include "grab/itemscan.h"
#include "grab/primitives.h"
#include "store/databuffer.h"

namespace tilmak {

static const char DIGITS[] = "0123456789";
static const char CAPITALS[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";

void GrabPics(grabtype gtype) {
    const bool masked = gtype == PICMTYPE;
    const int d = masked ? 9 : 8;
    const char* kind = masked ? "PICM" : "PIC";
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

    const std::string line = ScriptLine();
    size_t at = FindAny(line, 5, DIGITS);
    int16_t v[4];
    v[0] = int16_t(ReadLong(line, at));
    for (int i = 1; i < 4; i++) {
        at = FindAny(line, at, ", ");
        at = FindAny(line, at, DIGITS);
        v[i] = int16_t(ReadLong(line, at));
    }
    const int16_t x = v[0], y = v[1], w = v[2], h = v[3];
    at = FindAny(line, at, ", ");
    at = FindAny(line, at, CAPITALS);
    std::string name = at == std::string::npos ? std::string() : line.substr(at);
    if (size_t cr = name.find('\r'); cr != std::string::npos) name.resize(cr);

    CheckNameLength(kind, name);
    CheckScreens(kind, masked);
    CheckRectangle(kind, name.c_str(), 8 * int32_t(x), 8 * int32_t(y), 8 * int32_t(w), 8 * int32_t(h));

    int32_t size = 0;
    uint16_t stored = 0;
    switch (format) {
    case 'C': size = (masked ? 32 : 16) * w * h; stored = uint16_t(2 * w); break;
    case 'E': size = (masked ? 40 : 32) * w * h; stored = uint16_t(w); break;
    default: size = (masked ? 128 : 64) * w * h; stored = uint16_t(8 * w); break;
    }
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

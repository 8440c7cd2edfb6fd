// GrabSprites: a named, always masked rectangle with its origin, hit
// rectangle and shift count. Fully transparent rows at the top and bottom
// are dropped by the masked grab; the origin follows the rows dropped above.
#include <cstdio>
#include <cstring>

#include "core/settings.h"
#include "core/state.h"
#include "core/stop.h"
#include "grab/grabbers.h"
#include "grab/grabcore.h"
#include "grab/items.h"
#include "grab/itemscan.h"
#include "grab/primitives.h"
#include "store/databuffer.h"

namespace tilmak {

static const char SIGNEDDIGITS[] = "-0123456789";
static const char CAPITALS[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";

// An origin in pixels, number x frac x 8: only the low 16 bits are kept, so
// the product is taken without signed overflow.
static int16_t OriginOf(int32_t number) {
    return int16_t(uint16_t(uint32_t(number) * uint32_t(int32_t(frac)) * 8u));
}

void GrabSprites() {
    if (Data[10].num >= MAXSPRITES)
        StopKeepingTmpFiles({"ERROR: You have reached the limit of SPRITES that can be grabbed.\n",
                             "       A change to TILMAK is required -- contact Zelvane!\n"});
    const uint16_t n = Data[10].num;
    if (SpriteNames.size() < size_t(MAXSPRITES) * NAMELEN) SpriteNames.resize(size_t(MAXSPRITES) * NAMELEN);
    SprStruct& spr = SpriteTable[n];
    spr.orgx = 0;
    spr.orgy = 0;
    spr.shifts = shifts;

    const std::string line = ScriptLine();
    size_t at = FindAny(line, 5, SIGNEDDIGITS);
    int16_t v[8];
    v[0] = int16_t(ReadLong(line, at));
    for (int i = 1; i < 8; i++) {
        at = FindAny(line, at, ", ");
        at = FindAny(line, at, SIGNEDDIGITS);
        v[i] = int16_t(ReadLong(line, at));
    }
    const int16_t x = v[0], w = v[2];
    int16_t h = v[3];
    const int16_t y = int16_t(8 * v[1]);
    const int16_t left = v[4], top = v[5], right = v[6], bottom = v[7];
    // Every product is kept in 16 bits.
    spr.xl = int16_t(left * frac);
    spr.yl = int16_t(top * frac);
    spr.xh = int16_t(int16_t(8 * w - right - 1) * frac);
    spr.yh = int16_t(int16_t(8 * h - bottom - 1) * frac);

    at = FindAny(line, at, ", ");
    at = FindAny(line, at, CAPITALS);
    std::string name;
    if (at != std::string::npos) {
        size_t sep = FindAny(line, at, ", ");
        if (sep != std::string::npos) {
            name = line.substr(at, sep - at);
            const std::string opts = line.substr(sep);
            for (size_t i = 0; i < opts.size(); i++) {
                if (opts.compare(i, 3, "OX=") == 0) {
                    const int16_t o = OriginOf(ReadLong(opts, i + 3));
                    spr.orgx = o;
                    spr.xl = int16_t(spr.xl + o);
                    spr.xh = int16_t(spr.xh + o);
                } else if (opts.compare(i, 3, "OY=") == 0) {
                    const int16_t o = OriginOf(ReadLong(opts, i + 3));
                    spr.orgy = o;
                    spr.yl = int16_t(spr.yl + o);
                    spr.yh = int16_t(spr.yh + o);
                } else if (opts.compare(i, 7, "SHIFTS=") == 0) {
                    spr.shifts = int16_t(ReadLong(opts, i + 7));
                }
            }
        } else {
            name = line.substr(at);
            if (size_t cr = name.find('\r'); cr != std::string::npos) name.resize(cr);
        }
    }

    h = int16_t(8 * h);
    const int16_t oldh = h;
    switch (format) {
    case 'C': spr.shifts = int16_t(spr.shifts / 2); break;
    case 'V': spr.shifts = 1; break;
    default: break;
    }

    CheckNameLength("SPRITE", name);
    CheckScreens("SPRITES", true);
    CheckRectangle("SPRITE", name.c_str(), 8 * int32_t(x), y, 8 * int32_t(w), h);

    // Byte columns, and bytes per stored row (mask and data); a size is 32 bits.
    int16_t xb, wb;
    int32_t perrow;
    switch (format) {
    case 'C': xb = int16_t(2 * x); wb = int16_t(2 * w); perrow = 4 * int32_t(w); break;
    case 'E': xb = x; wb = w; perrow = 5 * int32_t(w); break;
    default: xb = int16_t(8 * x); wb = int16_t(8 * w); perrow = 16 * int32_t(w); break;
    }
    // A sprite that would not fit the buffer is refused before anything is
    // written: the trimming scans tell how many rows the grab will store.
    CheckRoom(perrow * grabcore::TrimRows(maskscreen, ScreenStride(), xb, y, wb, h).height);

    // The rectangle lies inside the screen, so 8x and 8w fit in 16 bits.
    const auto X = int16_t(8 * x), W = int16_t(8 * w);
    DoMGrab(X, y, W, h, uint32_t(offset), 1, SPRITETYPE);

    const int16_t ychng = Optimum.y != 0 ? int16_t(Optimum.y - y) : int16_t(0);
    const int16_t stored = Optimum.height != 0 ? int16_t(Optimum.height - ychng + 1) : h;
    int16_t shown = y;
    if (Optimum.y != 0) {
        spr.orgy = int16_t(spr.orgy + ychng * frac);
        shown = int16_t(Optimum.y);
    }

    const int16_t below = int16_t(oldh - (stored + ychng));
    DoMBlit(X, shown, W, stored, ychng, below);

    const int32_t size = perrow * stored;
    offset += size;
    spr.width = wb;
    spr.height = stored;
    char* entry = NameEntry(SpriteNames, n);
    std::memset(entry, 0, NAMELEN);
    std::memcpy(entry, name.data(), name.size());
    SpriteOffs[n] = Data[10].offset;
    SpriteOffs[n + 1] = Data[10].offset + size;
    Data[10].offset += size;
    Data[10].num++;
    CheckBuffer();
}

}  // namespace tilmak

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

// An origin in pixels, number x frac x 8: only the low 16 bits are kept, so
// the product is taken without signed overflow.
static int16_t OriginOf(int32_t number) {
    return int16_t(uint16_t(uint32_t(number) * uint32_t(int32_t(frac)) * 8u));
}

// The rectangle of a sprite's GRAB line, in cells (y in pixels).
struct SpriteRect {
    int16_t x, y, w, h;
};

// Reads the GRAB line into the sprite's entry: the hit rectangle from the
// insets, the origin and shift count from the settings after the name.
static SpriteRect ReadSpriteLine(SprStruct& spr, std::string& name) {
    const GrabLine g = ScanGrabLine(ScriptLine(), SPRITEGRAB);
    const int16_t* v = g.number;
    const SpriteRect r{v[0], int16_t(8 * v[1]), v[2], v[3]};
    const int16_t left = v[4], top = v[5], right = v[6], bottom = v[7];
    // Every product is kept in 16 bits.
    spr.xl = int16_t(left * frac);
    spr.yl = int16_t(top * frac);
    spr.xh = int16_t(int16_t(8 * r.w - right - 1) * frac);
    spr.yh = int16_t(int16_t(8 * r.h - bottom - 1) * frac);

    // OX= sets the origin across and moves the rectangle with it, OY= down; a
    // key given twice sets the origin to the last value and moves the rectangle by both.
    for (const GrabOption& o : g.options) {
        if (o.key == GrabOption::SHIFTS) {
            spr.shifts = int16_t(o.value);
            continue;
        }
        const bool across = o.key == GrabOption::OX;
        const int16_t by = OriginOf(o.value);
        (across ? spr.orgx : spr.orgy) = by;
        int16_t& low = across ? spr.xl : spr.yl;
        int16_t& high = across ? spr.xh : spr.yh;
        low = int16_t(low + by);
        high = int16_t(high + by);
    }
    name = g.name;
    return r;
}

void GrabSprites() {
    if (Data[SPRITEDATA].num >= MAXSPRITES)
        StopKeepingTmpFiles({"ERROR: You have reached the limit of SPRITES that can be grabbed.\n",
                             "       A change to TILMAK is required -- contact Zelvane!\n"});
    const uint16_t n = Data[SPRITEDATA].num;
    if (SpriteNames.size() < size_t(MAXSPRITES) * NAMELEN) SpriteNames.resize(size_t(MAXSPRITES) * NAMELEN);
    SprStruct& spr = SpriteTable[n];
    spr.orgx = 0;
    spr.orgy = 0;
    spr.shifts = shifts;

    std::string name;
    const SpriteRect rect = ReadSpriteLine(spr, name);
    const int16_t x = rect.x, y = rect.y, w = rect.w;
    const int16_t h = int16_t(8 * rect.h);
    const int16_t oldh = h;
    // A rule of each adapter's own: CGA halves the count, VGA keeps one.
    switch (format) {
    case 'C': spr.shifts = int16_t(spr.shifts / 2); break;
    case 'V': spr.shifts = 1; break;
    default: break;
    }

    CheckNameLength("SPRITE", name);
    CheckScreens("SPRITES", true);
    CheckRectangle("SPRITE", name.c_str(), 8 * int32_t(x), y, 8 * int32_t(w), h);

    // The rectangle lies inside the screen, so 8x and 8w fit in 16 bits.
    const auto X = int16_t(8 * x), W = int16_t(8 * w);
    // Byte columns, and bytes per stored row (mask and data); a size is 32 bits.
    const AdapterStruct& a = Adapter();
    const auto xb = int16_t(X / a.pixelsPerByte), wb = int16_t(W / a.pixelsPerByte);
    const auto perrow = int32_t(ItemBytes(a, uint64_t(wb), 1, true));
    // A sprite that would not fit the buffer is refused before anything is
    // written: the trimming scans tell how many rows the grab will store.
    CheckRoom(perrow * grabcore::TrimRows(maskscreen, ScreenStride(), xb, y, wb, h).height);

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
    WarnIfBackground("SPRITE", name, uint32_t(offset), uint32_t(size),
                     uint32_t(stored) * (uint32_t(perrow) - uint32_t(ItemBytes(a, uint64_t(wb), 1, false))));
    offset += size;
    spr.width = wb;
    spr.height = stored;
    char* entry = NameEntry(SpriteNames, n);
    std::memset(entry, 0, NAMELEN);
    std::memcpy(entry, name.data(), name.size());
    SpriteOffs[n] = Data[SPRITEDATA].offset;
    SpriteOffs[n + 1] = Data[SPRITEDATA].offset + size;
    Data[SPRITEDATA].offset += size;
    Data[SPRITEDATA].num++;
    CheckBuffer();
}

}  // namespace tilmak

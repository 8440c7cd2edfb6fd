// What the grabber expects of a page, in the page's own pixels: the tile
// grids and the empty-slot mark. The example project's screens (demogen), the
// layout pictures of docs/screens.md (layoutdoc), the page templates
// (tilmak-template) and the tile sheets of tilmak-unpack are all drawn from here.
#pragma once

namespace pagerules {

// One tile layout; the masked twin of each type walks the same grid.
struct TileGrid {
    const char* file;    // layout-<file>.png
    const char* types;   // the section words that use it
    int size;            // tile size in pixels
    int xadd, yadd;      // top-left pixel of slot 0
    int xmult, ymult;    // from one slot to the next, across and down
    int perRow;          // slots a row counts
    int columns;         // of them on the page; the rest are always empty
    int maxCount;        // the largest n of GRAB n
    int fullCount;       // GRAB without a number (or GRAB 0)
    bool alt;            // tiles side by side, every column on the page
};

inline constexpr TileGrid kTileGrids[] = {
    {"tile8", "TILE8, TILE8M", 8, 16, 16, 16, 16, 36, 19, 228, 432, false},
    {"alt8", "ALT8, ALT8M", 8, 16, 16, 8, 8, 36, 36, 756, 756, true},
    {"tile16", "TILE16, TILE16M", 16, 16, 16, 24, 24, 18, 12, 96, 144, false},
    {"alt16", "ALT16, ALT16M", 16, 24, 0, 16, 16, 18, 18, 216, 216, true},
    {"tile32", "TILE32, TILE32M", 32, 16, 16, 40, 40, 9, 7, 28, 36, false},
    {"alt32", "ALT32, ALT32M", 32, 24, 0, 32, 32, 9, 9, 54, 54, true},
};

inline constexpr const TileGrid& kTile8 = kTileGrids[0];
inline constexpr const TileGrid& kTile16 = kTileGrids[2];
inline constexpr const TileGrid& kAlt16 = kTileGrids[3];
inline constexpr const TileGrid& kTile32 = kTileGrids[4];

// The slot that shows the empty-slot mark in the tile pictures of
// docs/screens.md and in the page templates.
inline constexpr int kMarkedSlot = 3;

// The 8x8 block at a slot's top-left corner that makes the slot empty:
// Mark pixels in the mark colour (CGA 3, EGA 15, VGA any colour whose low
// four bits are set), Zero pixels in colour 0, Free ones not looked at.
enum class MarkPixel { Mark, Zero, Free };

inline MarkPixel SparseMarkPixel(char adapter, int i, int j) {
    // CGA looks at the byte of pixels 0 to 3 only.
    const int tested = adapter == 'C' ? 4 : 8;
    if (i >= tested) return MarkPixel::Free;
    if (j == 0 || i == 0) return MarkPixel::Mark;
    return adapter == 'V' ? MarkPixel::Free : MarkPixel::Zero;
}

}  // namespace pagerules

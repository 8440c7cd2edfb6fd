// Tile sheets: the tiles of one kind where they sat on the pages they were
// grabbed from, drawn twice as large, one picture a page, with the tile
// numbers.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "core/pagerules.h"
#include "unpack/image.h"

namespace tilmak::unpack {

inline constexpr int kSheetScale = 2;

struct SheetTile {
    uint32_t number;      // the tile's number in its kind (a set's: its place in the set)
    int slot;             // on the page, in the grid's order
    const Image* image;   // nullptr: an empty slot, or a chunk that could not be read
};

struct SheetPage {
    const pagerules::TileGrid* grid;
    std::vector<SheetTile> tiles;
};

// The grid of a tile size (8, 16 or 32), TILE or ALT.
const pagerules::TileGrid& SheetGrid(int size, bool alt);

// The tiles of a kind coded one a chunk, in number order, all of them
// (images[i] is tile i; nullptr for an empty slot). A GRAB takes whole rows,
// so every row of the grid's slots comes from one page: an ALT page when a
// tile stands in a column past a TILE page's edge, else a TILE page. Each
// run of rows of one grid fills pages of the grid's standard count.
std::vector<SheetPage> PlaceTiles(int size, const std::vector<const Image*>& images);

// An 8x8 set coded as one chunk keeps no empty slots: its tiles fill the
// slots in order, on the TILE grid unless there are more of them than the
// grabbed slots of TILE pages hold.
std::vector<SheetPage> PlaceSet(const std::vector<const Image*>& images, uint32_t grabbed);
// The slots on the pages of such a set, of the grid PlaceSet takes: more
// than its tiles when some were empty, and where those were is not kept.
uint32_t SetSlots(size_t tiles, uint32_t grabbed);

struct Sheet {
    int width = 0, height = 0;
    int left = 0, top = 0;       // where the page's pixel (0, 0) begins
    std::vector<uint8_t> rgba;   // 4 bytes a pixel; what no tile covers is transparent
};

// The page at kSheetScale. On a TILE grid each tile's number stands above
// it; on an ALT grid, where tiles touch, the left edge gives the number of
// each row's first tile and the top edge the column to add. An empty slot
// has its number in grey and no pixels.
Sheet DrawSheet(const SheetPage& page, const Palette& pal);

// The page pixel of a slot's top-left corner.
void SlotPixel(const pagerules::TileGrid& g, int slot, int& x, int& y);

// "TILE16_page1.png" for the first page of a kind.
std::string SheetFile(const char* kind, size_t page);

}  // namespace tilmak::unpack

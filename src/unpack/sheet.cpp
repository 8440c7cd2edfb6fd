/*
 * Places tiles on the slots of grabbed pages and draws each page with its numbers. PlaceTiles or
 * PlaceSet turns a list of images into SheetPage records, and DrawSheet paints one of them through
 * Canvas, scaling page pixels by S. Pages hold pointers to the caller's images and to entries of
 * pagerules::kTileGrids, so the images must outlive the pages, and two grids are the same when
 * their addresses are.
 */
#include "unpack/sheet.h"

#include <algorithm>

#include "platform/font8x16.h"

namespace tilmak::unpack {

using pagerules::TileGrid;

namespace {

constexpr int S = kSheetScale;

// A label is the program's font at half height (every other row of its
// 8x16 glyphs) on a black box, 8 pixels a character and 9 rows high.
constexpr int kLabelHeight = 9;
int LabelWidth(const std::string& s) { return 8 * int(s.size()); }

// Draws into a Sheet it does not own. width, height and rgba must be set beforehand, since Set
// clips against the first two and writes into the third; a pixel it writes becomes opaque.
struct Canvas {
    Sheet& sh;
    void Set(int x, int y, uint32_t rgb) {
        if (x < 0 || y < 0 || x >= sh.width || y >= sh.height) return;
        uint8_t* p = &sh.rgba[(size_t(y) * size_t(sh.width) + size_t(x)) * 4];
        p[0] = uint8_t(rgb >> 16), p[1] = uint8_t(rgb >> 8), p[2] = uint8_t(rgb), p[3] = 255;
    }
    void Label(int x, int y, const std::string& s, bool dim) {
        for (int j = 0; j < kLabelHeight; j++)
            for (int i = 0; i < LabelWidth(s); i++) Set(x + i, y + j, 0x000000);
        const uint32_t ink = dim ? 0x8C8C8C : 0xFFFFFF;
        for (size_t k = 0; k < s.size(); k++) {
            // Glyph rows 0, 2, up to 12 land on y + 1 to y + 7, which leaves a black line above
            // and below the text in the 9-row box.
            const uint8_t* glyph = pc::font8x16[uint8_t(s[k])];
            // The glyph's last column is blank: the box's first one stands for it.
            for (int r = 0; r < 7; r++)
                for (int i = 0; i < 7; i++)
                    if (glyph[2 * r] & (0x80 >> i)) Set(x + 1 + 8 * int(k) + i, y + 1 + r, ink);
        }
    }
};

// A TILE grid may number more slots in a row than its page shows: with perRow 20 and columns 13,
// slot 33 is column 13 and off the page.
bool OnPage(const TileGrid& g, int slot) { return g.alt || slot % g.perRow < g.columns; }

}  // namespace

const TileGrid& SheetGrid(int size, bool alt) {
    // Returns a reference into the table, not a copy, because PlaceTiles compares grid addresses.
    // A size not found gets the first grid.
    for (const TileGrid& g : pagerules::kTileGrids)
        if (g.size == size && g.alt == alt) return g;
    return pagerules::kTileGrids[0];
}

void SlotPixel(const TileGrid& g, int slot, int& x, int& y) {
    x = g.xadd + (slot % g.perRow) * g.xmult;
    y = g.yadd + (slot / g.perRow) * g.ymult;
}

std::string SheetFile(const char* kind, size_t page) {
    return std::string(kind) + "_page" + std::to_string(page + 1) + ".png";
}

std::vector<SheetPage> PlaceTiles(int size, const std::vector<const Image*>& images) {
    const TileGrid& tile = SheetGrid(size, false);
    const int perRow = tile.perRow;   // the same on both grids of a size
    std::vector<SheetPage> pages;
    int row = 0;                      // of the current page
    for (size_t first = 0; first < images.size(); first += size_t(perRow)) {
        const size_t end = std::min(images.size(), first + size_t(perRow));
        // Only a real image past the TILE edge makes the row ALT, so the slots left out below are
        // ones without an image and no picture is lost.
        bool alt = false;
        for (size_t i = first; i < end; i++)
            if (images[i] && !OnPage(tile, int(i - first))) alt = true;
        const TileGrid& g = SheetGrid(size, alt);
        if (pages.empty() || pages.back().grid != &g || row == g.fullCount / perRow) {
            pages.push_back({&g, {}});
            row = 0;
        }
        for (size_t i = first; i < end; i++) {
            const int slot = row * perRow + int(i - first);
            if (OnPage(g, slot)) pages.back().tiles.push_back({uint32_t(i), slot, images[i]});
        }
        row++;
    }
    return pages;
}

// Counts room exactly as PlaceSet does; the two must stay in step, or the number of empty slots
// told to the user will not fit the pages drawn.
uint32_t SetSlots(size_t tiles, uint32_t grabbed) {
    const TileGrid& tile = SheetGrid(8, false);
    uint32_t room = 0;
    for (uint32_t slot = 0; slot < grabbed; slot++) room += OnPage(tile, int(slot % uint32_t(tile.fullCount)));
    return tiles > room ? grabbed : room;
}

std::vector<SheetPage> PlaceSet(const std::vector<const Image*>& images, uint32_t grabbed) {
    const TileGrid& tile = SheetGrid(8, false);
    uint32_t room = 0;
    for (uint32_t slot = 0; slot < grabbed; slot++) room += OnPage(tile, int(slot % uint32_t(tile.fullCount)));
    const TileGrid& g = SheetGrid(8, images.size() > room);
    std::vector<SheetPage> pages;
    // Starts as if a page were full, so the first tile opens one and an empty set gives no pages.
    int slot = g.fullCount;
    for (size_t i = 0; i < images.size(); i++, slot++) {
        while (slot < g.fullCount && !OnPage(g, slot)) slot++;
        if (slot == g.fullCount) {
            pages.push_back({&g, {}});
            slot = 0;
        }
        pages.back().tiles.push_back({uint32_t(i), slot, images[i]});
    }
    return pages;
}

Sheet DrawSheet(const SheetPage& page, const Palette& pal) {
    const TileGrid& g = *page.grid;
    Sheet sh;
    int last = 0;
    for (const SheetTile& t : page.tiles) last = std::max(last, t.slot);
    // With perRow 20, a last slot of 45 gives 3 rows and 20 columns, and a last slot of 4 gives 1
    // row and 5 columns.
    const int rows = last / g.perRow + 1, columns = rows > 1 ? g.perRow : last + 1;
    // The number of each row's first tile, on an ALT grid.
    std::vector<std::string> rowLabels(static_cast<size_t>(rows));
    size_t widest = 0;
    for (const SheetTile& t : page.tiles) {
        rowLabels[size_t(t.slot / g.perRow)] = std::to_string(t.number - uint32_t(t.slot % g.perRow));
        widest = std::max(widest, rowLabels[size_t(t.slot / g.perRow)].size());
    }
    // Column numbers too wide to stand side by side take two lines; room is
    // made round the page where it has too little.
    const bool staggered = LabelWidth(std::to_string(columns - 1)) + 2 > g.xmult * S;
    if (g.alt) {
        // Three digits need 24 + 3 = 27 pixels left of the tiles; if xadd * S already gives 16,
        // left adds the other 11.
        sh.left = std::max(0, LabelWidth(std::string(widest, '0')) + 3 - g.xadd * S);
        sh.top = std::max(0, (staggered ? 2 : 1) * (kLabelHeight + 1) + 2 - g.yadd * S);
    }
    sh.width = sh.left + 320 * S;
    sh.height = sh.top + 200 * S;
    sh.rgba.assign(size_t(sh.width) * size_t(sh.height) * 4, 0);
    Canvas cv{sh};

    for (const SheetTile& t : page.tiles) {
        int x, y;
        SlotPixel(g, t.slot, x, y);
        const int cx = sh.left + x * S, cy = sh.top + y * S;
        if (t.image) {
            const Image& img = *t.image;
            for (int j = 0; j < img.height; j++)
                for (int i = 0; i < img.width; i++) {
                    const size_t at = size_t(j) * size_t(img.width) + size_t(i);
                    if (!img.opaque[at]) continue;
                    for (int b = 0; b < S; b++)
                        for (int a = 0; a < S; a++) cv.Set(cx + i * S + a, cy + j * S + b, pal.rgb[img.colour[at]]);
                }
        }
        if (!g.alt) cv.Label(cx, cy - kLabelHeight - 3, std::to_string(t.number), !t.image);
    }
    if (g.alt) {
        for (int c = 0; c < columns; c++) {
            const std::string s = std::to_string(c);
            const int cx = sh.left + (g.xadd + c * g.xmult) * S + (g.size * S - LabelWidth(s)) / 2;
            const int line = staggered && c % 2 ? 1 : 0;
            cv.Label(cx, sh.top + g.yadd * S - (line + 1) * (kLabelHeight + 1) - 2, s, false);
        }
        for (int r = 0; r < rows; r++) {
            const std::string& s = rowLabels[size_t(r)];
            const int cy = sh.top + (g.yadd + r * g.ymult) * S + (g.size * S - kLabelHeight) / 2;
            cv.Label(sh.left + g.xadd * S - 3 - LabelWidth(s), cy, s, false);
        }
    }
    return sh;
}

}  // namespace tilmak::unpack

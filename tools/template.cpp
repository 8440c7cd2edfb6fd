// tilmak-template: an empty page to draw a section's items on, in the
// adapter's format. Tile pages have their slots outlined and numbered in the
// gaps between them (in the margins where the slots touch) and the empty-slot
// mark in one slot; font pages have their character cells over the width-mark
// row. Everything drawn lies where the grabber never reads, so a page loaded
// as it comes grabs empty items only. A masked kind gets its mask page, the
// items' places transparent.
#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "core/adapters.h"
#include "core/pagerules.h"
#include "core/settings.h"
#include "platform/display.h"
#include "pngfile/pngfile.h"
#include "support/ilbm_writer.h"

namespace {

using tilmak::test::Picture;

constexpr int kWidth = 320, kHeight = 200;

// The colours of a page: the outlines, the numbers, the mark (and a font's
// width marks), the transparent colour of a mask page.
struct Ink {
    uint8_t frame, label, mark, transparent;
};

Ink InkOf(char adapter, bool maskPage) {
    switch (adapter) {
    case 'C': return {1, 2, 3, 3};
    case 'E': return {8, 7, 15, 15};
    default: return maskPage ? Ink{96, 160, 255, 255} : Ink{8, 7, 15, 255};
    }
}

// The palette the page is saved with: the adapter's colours; on VGA the 16
// EGA colours and a grey ramp, and a mask page's grey ramp from black (0,
// opaque) to white (255, transparent).
std::vector<uint8_t> PaletteOf(char adapter, bool maskPage) {
    std::vector<uint8_t> p;
    auto put = [&](uint32_t c) { p.insert(p.end(), {uint8_t(c >> 16), uint8_t(c >> 8), uint8_t(c)}); };
    if (adapter == 'C') {
        for (uint32_t c : tilmak::pc::cgaPalette) put(c);
    } else if (adapter == 'E' || !maskPage) {
        for (uint32_t c : tilmak::pc::egaPalette) put(c);
        if (adapter == 'V')
            for (uint32_t i = 16; i < 256; i++) put(i << 16 | i << 8 | i);
    } else {
        for (uint32_t i = 0; i < 256; i++) put(i << 16 | i << 8 | i);
    }
    return p;
}

class Page {
public:
    Page() : pic_(tilmak::test::MakePicture(kWidth, kHeight)) {}
    const Picture& pic() const { return pic_; }

    void Set(int x, int y, uint8_t c) {
        if (x >= 0 && y >= 0 && x < kWidth && y < kHeight) pic_.pixels[size_t(y * kWidth + x)] = c;
    }
    void Fill(int x, int y, int w, int h, uint8_t c) {
        for (int j = 0; j < h; j++)
            for (int i = 0; i < w; i++) Set(x + i, y + j, c);
    }
    // A frame of one pixel just outside the w x h area at x, y.
    void Outline(int x, int y, int w, int h, uint8_t c) {
        Fill(x - 1, y - 1, w + 2, 1, c);
        Fill(x - 1, y + h, w + 2, 1, c);
        Fill(x - 1, y, 1, h, c);
        Fill(x + w, y, 1, h, c);
    }
    // n in digits of 3 x 5 pixels, one blank column apart; its width.
    int Number(int x, int y, int n, uint8_t c) {
        static const uint16_t kDigits[10] = {0x7B6F, 0x2C97, 0x73E7, 0x73CF, 0x5BC9,
                                             0x79CF, 0x79EF, 0x7292, 0x7BEF, 0x7BCF};
        const std::string s = std::to_string(n);
        for (size_t k = 0; k < s.size(); k++)
            for (int bit = 0; bit < 15; bit++)
                if (kDigits[s[k] - '0'] & (0x4000 >> bit)) Set(x + int(k) * 4 + bit % 3, y + bit / 3, c);
        return NumberWidth(n);
    }
    static int NumberWidth(int n) { return int(std::to_string(n).size()) * 4 - 1; }

private:
    Picture pic_;
};

// A tile page: fixed slots of one grid.
void DrawTiles(Page& page, const pagerules::TileGrid& g, char adapter, const Ink& ink, bool maskPage) {
    const int s = g.size, rows = g.fullCount / g.perRow;
    if (!g.alt) {
        // Slots 8 pixels apart: each outlined, its number in the gap above it.
        for (int k = 0; k < g.fullCount; k++) {
            const int c = k % g.perRow, r = k / g.perRow;
            if (c >= g.columns) continue;   // past the page's edge: always empty
            const int x = g.xadd + c * g.xmult, y = g.yadd + r * g.ymult;
            page.Outline(x, y, s, s, ink.frame);
            page.Number(x, y - 7, k, ink.label);
            if (maskPage) page.Fill(x, y, s, s, ink.transparent);
        }
    } else {
        // Slots side by side: the block outlined, the columns ticked and
        // numbered in the margin above it (below it when there is none above),
        // each row's first slot number left of it.
        const int w = g.perRow * s, h = rows * s;
        page.Outline(g.xadd, g.yadd, w, h, ink.frame);
        const bool above = g.yadd >= 8;
        for (int c = 0; c < g.perRow; c++) {
            const int x = g.xadd + c * s;
            page.Set(x, above ? g.yadd - 2 : g.yadd + h + 1, ink.frame);
            // Two-digit numbers over 8-pixel columns take turns at two heights.
            const int lift = s == 8 && c % 2 ? 6 : 0;
            page.Number(x + (c < 10 && s > 8 ? 1 : 0), above ? g.yadd - 7 - lift : g.yadd + h + 3, c, ink.label);
        }
        for (int r = 0; r < rows; r++) {
            const int y = g.yadd + r * s, n = r * g.perRow;
            page.Set(g.xadd - 2, y, ink.frame);
            page.Number(g.xadd - 3 - Page::NumberWidth(n), y + (s - 5) / 2, n, ink.label);
        }
        if (maskPage) page.Fill(g.xadd, g.yadd, w, h, ink.transparent);
    }
    if (maskPage) return;
    // The mark's block in the top-left corner of one slot.
    const int k = pagerules::kMarkedSlot, c = k % g.perRow, r = k / g.perRow;
    const int x = g.xadd + c * g.xmult, y = g.yadd + r * g.ymult;
    for (int j = 0; j < 8; j++)
        for (int i = 0; i < 8; i++)
            if (pagerules::SparseMarkPixel(adapter, i, j) == pagerules::MarkPixel::Mark) page.Set(x + i, y + j, ink.mark);
}

struct FontShape {
    int height = 10, width = 8, first = 0;
};

// A font page: cells of one width, left to right and row by row from
// (16,16), each width marked on the row below the cell, as the grabber walks
// them: the next cell at the mark rounded up to 8, the next row at the mark
// row rounded up to 8. The cells' tops are ruled in the free rows above them,
// the number of each row's first character stands left of it. A font ends
// at code 255: no cell stands for a code past it.
// Returns the number of cells.
int DrawFont(Page& page, const FontShape& f, const Ink& ink, bool maskPage) {
    int index = 0, marks = -1;   // the mark row of the text row before
    const int codes = 256 - f.first;
    for (int y = 16; y + f.height < kHeight && index < codes; y = (y + f.height + 7) & ~7) {
        page.Number(std::max(0, 14 - Page::NumberWidth(f.first + index)), y, f.first + index, ink.label);
        for (int x = 16; x + f.width < kWidth && index < codes; x = (x + f.width + 7) & ~7, index++) {
            page.Set(x + f.width, y + f.height, ink.mark);
            if (y - 1 > marks) page.Fill(x, y - 1, f.width > 1 ? f.width - 1 : 1, 1, ink.frame);
            if (y - 2 > marks) page.Set(x, y - 2, ink.frame);
            // The grabber reads whole bytes: the cell's mask reaches to the next cell.
            if (maskPage) page.Fill(x, y, ((x + f.width + 7) & ~7) - x, f.height, ink.transparent);
        }
        marks = y + f.height;
    }
    return index;
}

struct Kind {
    const char* word;
    const pagerules::TileGrid* grid;   // nullptr: a font
    bool masked;
};

const Kind kKinds[] = {
    {"TILE8", &pagerules::kTileGrids[0], false},   {"ALT8", &pagerules::kTileGrids[1], false},
    {"TILE8M", &pagerules::kTileGrids[0], true},   {"ALT8M", &pagerules::kTileGrids[1], true},
    {"TILE16", &pagerules::kTileGrids[2], false},  {"ALT16", &pagerules::kTileGrids[3], false},
    {"TILE16M", &pagerules::kTileGrids[2], true},  {"ALT16M", &pagerules::kTileGrids[3], true},
    {"TILE32", &pagerules::kTileGrids[4], false},  {"ALT32", &pagerules::kTileGrids[5], false},
    {"TILE32M", &pagerules::kTileGrids[4], true},  {"ALT32M", &pagerules::kTileGrids[5], true},
    {"FONT", nullptr, false},                      {"FONTM", nullptr, true},
};

const char* const kUsage =
    "usage: tilmak-template KIND -C|-E|-V [--png] [--height=N] [--width=N] [--first=N] NAME\n"
    "       tilmak-template --help | --version\n"
    "Writes an empty page for a section kind in the adapter's format, to draw on:\n"
    "NAME + the adapter letter + .LBM, as LOAD NAME reads it, and for a masked kind\n"
    "its mask page NAME + M + the letter + .LBM.\n";

const char* const kDetails =
    "\nKINDS: TILE8 ALT8 TILE16 ALT16 TILE32 ALT32, each also with M (masked),\n"
    "FONT and FONTM. PIC, PICM and SPRITES are rectangles anywhere on the page and\n"
    "have no template.\n"
    "Options:\n"
    "  -C, -E, -V    the adapter: CGA (2 planes), EGA (4) or VGA (8)\n"
    "  --png         write indexed PNG files (.PNG) instead of ILBM files\n"
    "  --height=N    font: the height of the characters (default 10; not a\n"
    "                multiple of 8, where the next row would begin on the marks)\n"
    "  --width=N     font: the width of every cell, 1 to 127 (default 8)\n"
    "  --first=N     font: the code of the first character, for the row numbers\n"
    "                (default 0)\n"
    "  --help, -h    this text\n"
    "  --version     the version of this build\n"
    "Exit status: 0 the page is written, 1 a file could not be written, 2 a wrong\n"
    "command line.\n";

struct Args {
    const Kind* kind = nullptr;
    const tilmak::AdapterStruct* adapter = nullptr;
    bool png = false;
    FontShape font;
    std::string name;
};

std::optional<int> Number(const std::string& s) {
    if (s.empty() || s.size() > 4) return std::nullopt;
    for (char c : s)
        if (!std::isdigit(static_cast<unsigned char>(c))) return std::nullopt;
    return std::atoi(s.c_str());
}

// The command line; -1 to go on, or the exit status it ends with.
int ReadArgs(const std::vector<std::string>& args, Args& a) {
    auto wrong = [](const std::string& why) {
        std::cerr << "tilmak-template: " << why << "\n" << kUsage;
        return 2;
    };
    bool haveName = false;
    std::string fontOption;   // the first one given
    for (const std::string& w : args) {
        auto numeric = [&](const char* opt, int& v, int lo, int hi) {
            const std::string o = opt;
            if (w.rfind(o, 0) != 0) return false;
            std::optional<int> n = Number(w.substr(o.size()));
            v = n && *n >= lo && *n <= hi ? *n : -1;
            return true;
        };
        std::string up = w;
        for (char& c : up) c = char(std::toupper(static_cast<unsigned char>(c)));
        if (w == "--help" || w == "-h") {
            std::cout << kUsage << kDetails;
            return 0;
        } else if (w == "--version") {
            std::cout << "tilmak-template " TILMAK_VERSION " (" TILMAK_BUILD ")\n";
            return 0;
        } else if (up == "-C" || up == "-E" || up == "-V") {
            a.adapter = tilmak::FindAdapter(up[1]);
        } else if (w == "--png") {
            a.png = true;
        } else if (numeric("--height=", a.font.height, 1, 199) || numeric("--width=", a.font.width, 1, 127) ||
                   numeric("--first=", a.font.first, 0, 255)) {
            if (a.font.height < 0 || a.font.width < 0 || a.font.first < 0)
                return wrong("'" + w + "' is out of range (height 1 to 199, width 1 to 127, first 0 to 255)");
            if (fontOption.empty()) fontOption = w;
        } else if (!w.empty() && w[0] == '-') {
            return wrong("unknown option '" + w + "'");
        } else if (!a.kind) {
            for (const Kind& k : kKinds)
                if (up == k.word) a.kind = &k;
            if (!a.kind) {
                if (up == "PIC" || up == "PICM" || up == "SPRITES")
                    return wrong(up + " items are rectangles anywhere on the page, in cells of 8 pixels: there is "
                                      "no template for them");
                return wrong("no section kind '" + w + "' has a page template");
            }
        } else if (!haveName) {
            a.name = w;
            haveName = true;
        } else {
            return wrong("too many names on the command line ('" + w + "')");
        }
    }
    if (!a.kind) return wrong("no section kind given");
    if (!a.adapter) return wrong("no adapter given: -C, -E or -V");
    if (!haveName || a.name.empty()) return wrong("no NAME given for the page");
    if (a.kind->grid && !fontOption.empty())
        return wrong("'" + fontOption + "' shapes a font page; " + a.kind->word + " has a fixed grid");
    if (!a.kind->grid && a.font.height % 8 == 0)
        return wrong("a font " + std::to_string(a.font.height) +
                     " pixels high has its width marks where its next row begins: take " +
                     std::to_string(a.font.height + 1) + " (a blank row more)");
    return -1;
}

// The files LOAD reads: the screen and the mask, NAME's file part in capitals.
std::string FileName(const std::string& name, bool mask, char letter, bool png) {
    const size_t slash = name.find_last_of('/');
    std::string base = slash == std::string::npos ? name : name.substr(slash + 1);
    for (char& c : base) c = char(std::toupper(static_cast<unsigned char>(c)));
    return name.substr(0, slash == std::string::npos ? 0 : slash + 1) + base + (mask ? "M" : "") + letter +
           (png ? ".PNG" : ".LBM");
}

// Writes one page; the number of its slots or cells, or -1.
int Write(const Args& a, bool maskPage) {
    const char letter = a.adapter->letter;
    const Ink ink = InkOf(letter, maskPage);
    Page page;
    int items = a.kind->grid ? a.kind->grid->fullCount : 0;
    if (a.kind->grid)
        DrawTiles(page, *a.kind->grid, letter, ink, maskPage);
    else
        items = DrawFont(page, a.font, ink, maskPage);
    const std::string file = FileName(a.name, maskPage, letter, a.png);
    const std::vector<uint8_t> palette = PaletteOf(letter, maskPage);
    std::string why;
    if (a.png) {
        if (!tilmak::pngfile::WriteIndexedPngFile(file, kWidth, kHeight, palette, page.pic().pixels.data(), why)) {
            std::cerr << "tilmak-template: " << file << " " << why << "\n";
            return -1;
        }
    } else {
        Picture pic = page.pic();
        pic.palette = palette;
        tilmak::test::IlbmOptions opt;
        opt.planes = a.adapter->planes;
        opt.compress = true;
        try {
            tilmak::test::WriteFile(file, tilmak::test::MakeILBM(pic, opt));
        } catch (const std::exception&) {
            std::cerr << "tilmak-template: " << file << " could not be written\n";
            return -1;
        }
    }
    std::cout << file << ": " << (maskPage ? "the mask page of the " : "the ") << a.kind->word << " page for "
              << a.adapter->name << "\n";
    return items;
}

// What the numbers on a tile page are. An 8x8 set coded whole (without
// -T8) keeps only the slots that hold tiles, numbered in order.
std::string TileNumbers(const Kind& k) {
    const bool set = k.grid->size == 8;
    const std::string word = k.masked ? "TILE8M" : "TILE8";
    if (!set)
        return "The numbers are tile numbers from the page's first slot on (add the tiles of the kind grabbed "
               "before it); an empty slot keeps its number.\n";
    return std::string("The numbers are slot numbers, the tile numbers with -T8 only: without it the ") + word +
           " set keeps only the slots that hold tiles, numbered in order, so an empty slot" +
           (k.grid->alt ? "" : " or one past the page's edge") +
           " takes no number and the tiles after it close up (art in every slot but 3: slot 4 is tile 3).\n";
}

// The characters of a font GRAB of the page: every cell, but no more than a
// grab buffer holds, which takes the whole font (770 bytes of height,
// offsets and widths, then the characters) and is written out at four
// fifths full.
int FontAmount(const Args& a, int cells) {
    const int ppb = a.adapter->pixelsPerByte;
    const int32_t record = (a.font.width + ppb - 1) / ppb * a.font.height * (a.kind->masked ? 2 : 1);
    const int32_t room = (tilmak::NORMAL_BUFFER / 5 * 4 - 770) / std::max<int32_t>(record, 1);
    return int(std::min<int32_t>(cells, room));
}

}  // namespace

int main(int argc, char** argv) {
    Args a;
    if (int status = ReadArgs(std::vector<std::string>(argv + 1, argv + argc), a); status >= 0) return status;
    const int items = Write(a, false);
    if (items < 0 || (a.kind->masked && Write(a, true) < 0)) return 1;
    const size_t slash = a.name.find_last_of('/');
    const std::string load = a.name.substr(slash == std::string::npos ? 0 : slash + 1);
    std::cout << "In the script: START " << a.kind->word << ", LOAD " << load << ", ";
    if (const pagerules::TileGrid* g = a.kind->grid) {
        // Every number shown is one GRAB takes: the whole page is GRAB alone.
        std::cout << "GRAB (the whole page) or GRAB n (its first n slots, n at most " << g->maxCount
                  << ", in whole rows of " << g->perRow << ")\n";
        std::cout << TileNumbers(*a.kind);
    } else {
        const int amount = FontAmount(a, items);
        std::cout << "GRAB " << amount << "," << a.font.height << "," << a.font.first << " (";
        if (amount == items)
            std::cout << items << " cells on the page)\n";
        else
            std::cout << amount << " of the " << items << " cells on the page: as many as one GRAB's buffer holds)\n";
    }
    return 0;
}

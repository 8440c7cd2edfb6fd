// Draws the screens of the example project for one or all adapters:
//   demogen OUTDIR [C|E|V ...]
//   demogen --bulk OUTDIR LETTER PICS TILE16PAGES TILE32PAGES
// Every page follows the grid the grabber walks: tile slots with their sparse
// corner marks, a font page with width marks, pictures, masked pictures and
// sprites with transparent rows, each with its mask screen where one is needed.
// The title page is an indexed PNG, the buttons an RGBA PNG whose alpha is the mask.
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/pagerules.h"
#include "support/ilbm_writer.h"
#include "support/png_writer.h"

using tilmak::test::IlbmOptions;
using tilmak::test::MakeILBM;
using tilmak::test::Picture;

namespace {

struct Adapter {
    char letter;
    int planes;
    int colours;
    // Sparse marks and transparent mask pixels use the highest colour.
    uint8_t top() const { return uint8_t(colours - 1); }
    // Art colour number v (any value) in this adapter's range, never 0 or the top colour.
    uint8_t art(int v) const {
        int n = colours == 256 ? 224 : colours - 2;
        int base = colours == 256 ? 16 : 1;
        return uint8_t(base + ((v % n) + n) % n);
    }
};

const Adapter kAdapters[] = {{'C', 2, 4}, {'E', 4, 16}, {'V', 8, 256}};

struct Page {
    Picture pic;
    explicit Page(uint8_t fill = 0) : pic(tilmak::test::MakePicture(320, 200, fill)) {}
    void set(int x, int y, uint8_t c) {
        if (x >= 0 && x < 320 && y >= 0 && y < 200) pic.pixels[size_t(y) * 320 + size_t(x)] = c;
    }
    void rect(int x, int y, int w, int h, uint8_t c) {
        for (int j = 0; j < h; j++)
            for (int i = 0; i < w; i++) set(x + i, y + j, c);
    }
};

// The 16 standard colours, then a rainbow ramp, for the 256-colour screens.
std::vector<uint8_t> VgaPalette() {
    static const uint8_t ega[16][3] = {{0, 0, 0},       {0, 0, 170},     {0, 170, 0},    {0, 170, 170},
                                       {170, 0, 0},     {170, 0, 170},   {170, 85, 0},   {170, 170, 170},
                                       {85, 85, 85},    {85, 85, 255},   {85, 255, 85},  {85, 255, 255},
                                       {255, 85, 85},   {255, 85, 255},  {255, 255, 85}, {255, 255, 255}};
    std::vector<uint8_t> pal;
    for (auto& c : ega) pal.insert(pal.end(), c, c + 3);
    for (int i = 16; i < 256; i++) {
        double t = (i - 16) / 240.0 * 6.0;
        int seg = int(t);
        double f = t - seg;
        uint8_t up = uint8_t(40 + 215 * f), down = uint8_t(255 - 215 * f), hi = 255, lo = 40;
        uint8_t rgb[6][3] = {{hi, up, lo}, {down, hi, lo}, {lo, hi, up}, {lo, down, hi}, {up, lo, hi}, {hi, lo, down}};
        pal.insert(pal.end(), rgb[seg % 6], rgb[seg % 6] + 3);
    }
    pal[255 * 3] = pal[255 * 3 + 1] = pal[255 * 3 + 2] = 255;
    return pal;
}

// Colours as the adapter shows them, so other viewers see the same picture.
std::vector<uint8_t> AdapterPalette(const Adapter& a) {
    std::vector<uint8_t> pal = VgaPalette();
    if (a.planes == 2) pal = {0, 0, 0, 85, 255, 255, 255, 85, 255, 255, 255, 255};
    pal.resize(size_t(3) << a.planes);
    return pal;
}

void Save(const std::string& dir, const std::string& name, const Adapter& a, Page& page, bool pbm) {
    IlbmOptions opt;
    opt.planes = a.planes;
    opt.compress = true;
    opt.pbm = pbm && a.planes == 8;
    page.pic.palette = AdapterPalette(a);
    std::string path = dir + "/" + name + a.letter + ".LBM";
    tilmak::test::WriteFile(path, MakeILBM(page.pic, opt));
}

// The page as a PNG, as today's paint programs save it: indexed, or with a
// mask RGBA in the adapter's colours, the mask's see-through colour (the
// top one) as alpha 0, so LOAD needs no mask screen.
void SavePng(const std::string& dir, const std::string& name, const Adapter& a, Page& page, const Page* mask) {
    const std::vector<uint8_t> pal = AdapterPalette(a);
    std::vector<uint8_t> png;
    if (mask) {
        std::vector<uint8_t> alpha(page.pic.pixels.size());
        for (size_t i = 0; i < alpha.size(); i++) alpha[i] = mask->pic.pixels[i] == a.top() ? 0 : 255;
        png = tilmak::test::ColourPNG(page.pic, pal, &alpha);
    } else {
        page.pic.palette = pal;
        png = tilmak::test::IndexedPNG(page.pic, a.planes);
    }
    tilmak::test::WriteFile(dir + "/" + name + a.letter + ".PNG", png);
}

// The sparse marker: a line along the top row and down the left column of
// the slot's top-left 8x8 block.
void SparseMark(Page& p, const Adapter& a, int x, int y) {
    for (int j = 0; j < 8; j++)
        for (int i = 0; i < 8; i++)
            if (pagerules::SparseMarkPixel(a.letter, i, j) == pagerules::MarkPixel::Mark) p.set(x + i, y + j, a.top());
}

// A tile: a frame, a diagonal gradient and a disc; pixel (0,0) is never a mark.
void Tile(Page& p, const Adapter& a, int x, int y, int size, int seed) {
    for (int j = 0; j < size; j++)
        for (int i = 0; i < size; i++) {
            int v = seed * 7 + (i + j) / 2;
            bool frame = i == 0 || j == 0 || i == size - 1 || j == size - 1;
            int dx = 2 * i - size + 1, dy = 2 * j - size + 1;
            bool disc = dx * dx + dy * dy < size * size / 3;
            p.set(x + i, y + j, frame ? a.art(seed) : disc ? a.art(v + 5) : a.art(v));
        }
    p.set(x, y, a.art(0));
}

// Mask of a masked tile: an opaque disc; every third tile fully opaque.
void TileMask(Page& m, const Adapter& a, int x, int y, int size, int seed) {
    for (int j = 0; j < size; j++)
        for (int i = 0; i < size; i++) {
            int dx = 2 * i - size + 1, dy = 2 * j - size + 1;
            bool opaque = seed % 3 == 0 || dx * dx + dy * dy < size * size;
            m.set(x + i, y + j, opaque ? 0 : a.top());
        }
}

// Where a page carries the sparse mark.
enum class Marks { EverySeventh, LastSlot };

// Draws `rows` rows of a grid, with the sparse mark in every seventh slot or
// only in the last slot on the page. An 8x8 set coded whole numbers only the
// slots that hold tiles, so a mark before art would move the numbers after it.
void TilePage(const std::string& dir, const std::string& name, const Adapter& a, const pagerules::TileGrid& g,
              int rows, bool masked, Marks marks = Marks::EverySeventh) {
    Page page, mask(a.top());
    int n = 0;
    for (int r = 0; r < rows; r++)
        for (int c = 0; c < g.columns; c++, n++) {
            int x = c * g.xmult + g.xadd, y = r * g.ymult + g.yadd;
            const bool last = r == rows - 1 && c == g.columns - 1;
            if (marks == Marks::LastSlot ? last : n % 7 == 3) {
                SparseMark(page, a, x, y);
                continue;
            }
            Tile(page, a, x, y, g.size, n);
            if (masked) TileMask(mask, a, x, y, g.size, n);
        }
    Save(dir, name, a, page, false);
    if (masked) Save(dir, name + "M", a, mask, false);
}

// A 3x5 font for the codes 32 to 90, drawn twice the size: 6x10 pixels.
const char* kGlyphs[59] = {
    "000000000000000", "010010010000010", "101101000000000", "101111101111101", "011110010011110",
    "101001010100101", "010101010101011", "010010000000000", "001010010010001", "100010010010100",
    "000101010101000", "000010111010000", "000000000010100", "000000111000000", "000000000000010",
    "001001010100100", "111101101101111", "010110010010111", "111001111100111", "111001111001111",
    "101101111001001", "111100111001111", "111100111101111", "111001001010010", "111101111101111",
    "111101111001111", "000010000010000", "000010000010100", "001010100010001", "000111000111000",
    "100010001010100", "111001011000010", "010101111100011", "010101111101101", "110101110101110",
    "011100100100011", "110101101101110", "111100110100111", "111100110100100", "011100101101011",
    "101101111101101", "111010010010111", "001001001101010", "101101110101101", "100100100100111",
    "101111111101101", "110101101101101", "010101101101010", "110101110100100", "010101101111011",
    "110101110101101", "011100010001110", "111010010010010", "101101101101111", "101101101101010",
    "101101111111101", "101101010101101", "101101010010010", "111001010100111"};

void FontPages(const std::string& dir, const Adapter& a) {
    Page page, mask(a.top());
    // Marks must be seen by the grabber: on EGA only plane 0 counts (odd colours).
    uint8_t ink = a.letter == 'E' ? 15 : a.letter == 'C' ? 3 : 15;
    uint8_t markc = a.letter == 'E' ? 13 : a.letter == 'C' ? 2 : 40;
    int x = 16, y = 16;
    for (int ch = 0; ch < 59; ch++) {
        if (x > 296) {
            x = 16;
            y += 16;   // mark row y + 10, rounded up to the next multiple of 8
        }
        for (int r = 0; r < 5; r++)
            for (int c = 0; c < 3; c++)
                if (kGlyphs[ch][r * 3 + c] == '1') {
                    page.rect(x + c * 2, y + r * 2, 2, 2, ink);
                    // The masked font keeps a one-pixel shadow around each stroke.
                    mask.rect(x + c * 2 - 1, y + r * 2 - 1, 4, 4, 0);
                }
        page.set(x + 7, y + 10, markc);
        x += 8;
    }
    Save(dir, "FONTS", a, page, true);
    Save(dir, "FONTSM", a, mask, true);
}

void PicturePages(const std::string& dir, const Adapter& a) {
    // TITLE: the whole screen, rings of colour; LOGO is cut from its corner.
    Page title;
    for (int y = 0; y < 200; y++)
        for (int x = 0; x < 320; x++) {
            int dx = x - 160, dy = y - 100;
            title.set(x, y, a.art((dx * dx + dy * dy) / 300 + (x / 40)));
        }
    SavePng(dir, "TITLE", a, title, nullptr);

    // BUTTONS: a rounded button with a transparent outside, for PICM.
    Page buttons, mask(a.top());
    for (int y = 8; y < 72; y++)
        for (int x = 8; x < 72; x++) {
            int dx = x - 40, dy = y - 40;
            if (dx * dx + dy * dy < 31 * 31) {
                buttons.set(x, y, a.art(dx * dx + dy * dy < 16 * 16 ? 3 : 9 + y / 8));
                mask.set(x, y, 0);
            }
        }
    SavePng(dir, "BUTTONS", a, buttons, &mask);
}

// Two 16x32 figures whose top five rows are transparent, so the grabber
// trims them and moves the origin.
void SpritePage(const std::string& dir, const Adapter& a) {
    Page page, mask(a.top());
    for (int s = 0; s < 2; s++) {
        int x0 = 16 + s * 32, y0 = 24;
        for (int y = 5; y < 32; y++)
            for (int x = 0; x < 16; x++) {
                bool body = (y < 13 && (x - 8) * (x - 8) + (y - 9) * (y - 9) < 16) ||
                            (y >= 13 && y < 26 && x >= 3 && x < 13) || (y >= 26 && (x / 3) % 2 == 1);
                if (body) {
                    page.set(x0 + x, y0 + y, a.art(s * 4 + y / 6));
                    mask.set(x0 + x, y0 + y, 0);
                }
            }
    }
    Save(dir, "SPRITES", a, page, false);
    Save(dir, "SPRITESM", a, mask, false);
}

// A large project for the end-to-end benchmark: `pics` full-screen pictures,
// `tiles16` pages of 16x16 tiles and `tiles32` pages of 32x32 tiles, each
// screen different, with the script BULK.SCR that grabs them all.
void BulkProject(const std::string& dir, const Adapter& a, int pics, int tiles16, int tiles32) {
    std::string script = "; generated benchmark project\r\nBEGIN BLK\r\nSTART PIC\r\n";
    for (int n = 0; n < pics; n++) {
        Page p;
        for (int y = 0; y < 200; y++)
            for (int x = 0; x < 320; x++) {
                int dx = x - 160 + n % 50, dy = y - 100 + n / 3 % 40;
                p.set(x, y, a.art((dx * dx + dy * dy) / (200 + n) + x / (20 + n % 30) + (x ^ y) % 3));
            }
        std::string name = std::string("P").append(std::to_string(n));
        Save(dir, name, a, p, n % 2 == 0);
        script.append("LOAD ").append(name).append("\r\nGRAB 0,0,40,25,").append(name).append("\r\n");
    }
    script += "START TILE16\r\n";
    for (int n = 0; n < tiles16; n++) {
        std::string name = std::string("T").append(std::to_string(n));
        Page page;
        const pagerules::TileGrid& g = pagerules::kTile16;
        for (int r = 0; r < 8; r++)
            for (int c = 0; c < g.columns; c++)
                Tile(page, a, c * g.xmult + g.xadd, r * g.ymult + g.yadd, g.size, n * 96 + r * 12 + c);
        Save(dir, name, a, page, false);
        script.append("LOAD ").append(name).append("\r\nGRAB\r\n");
    }
    script += "START TILE32\r\n";
    for (int n = 0; n < tiles32; n++) {
        std::string name = std::string("B").append(std::to_string(n));
        Page page;
        const pagerules::TileGrid& g = pagerules::kTile32;
        for (int r = 0; r < 4; r++)
            for (int c = 0; c < g.columns; c++)
                Tile(page, a, c * g.xmult + g.xadd, r * g.ymult + g.yadd, g.size, n * 28 + r * 7 + c);
        Save(dir, name, a, page, false);
        script.append("LOAD ").append(name).append("\r\nGRAB\r\n");
    }
    script += "END\r\n";
    std::FILE* f = std::fopen((dir + "/BULK.SCR").c_str(), "wb");
    if (!f) throw std::runtime_error("cannot write " + dir + "/BULK.SCR");
    std::fwrite(script.data(), 1, script.size(), f);
    std::fclose(f);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 7 && std::string(argv[1]) == "--bulk") {
        // demogen --bulk OUTDIR LETTER PICS TILE16PAGES TILE32PAGES
        for (const Adapter& a : kAdapters)
            if (a.letter == argv[3][0]) {
                try {
                    BulkProject(argv[2], a, std::atoi(argv[4]), std::atoi(argv[5]), std::atoi(argv[6]));
                } catch (const std::exception& e) {
                    std::fprintf(stderr, "demogen: %s\n", e.what());
                    return 1;
                }
                return 0;
            }
        std::fprintf(stderr, "demogen: no adapter %s\n", argv[3]);
        return 2;
    }
    if (argc < 2) {
        std::fprintf(stderr, "usage: demogen OUTDIR [C|E|V ...]\n");
        return 2;
    }
    std::string dir = argv[1];
    std::string which = "CEV";
    if (argc > 2) {
        which.clear();
        for (int i = 2; i < argc; i++) which += argv[i];
    }
    try {
        for (const Adapter& a : kAdapters) {
            if (which.find(a.letter) == std::string::npos) continue;
            FontPages(dir, a);
            TilePage(dir, "TILE8", a, pagerules::kTile8, 1, false, Marks::LastSlot);
            TilePage(dir, "TILE8M", a, pagerules::kTile8, 1, true, Marks::LastSlot);
            TilePage(dir, "TILES", a, pagerules::kTile16, 2, false);
            TilePage(dir, "ALTTILES", a, pagerules::kAlt16, 1, false);
            TilePage(dir, "MTILES", a, pagerules::kTile16, 1, true);
            TilePage(dir, "BIGTILES", a, pagerules::kTile32, 1, false);
            PicturePages(dir, a);
            SpritePage(dir, a);
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "demogen: %s\n", e.what());
        return 1;
    }
    return 0;
}

/*
 * Paints the pictures into RGB canvases in memory and hands them back with their file names.
 * DrawAll calls one function for each picture; that function sizes a Canvas from its margins,
 * paints from the background up to the labels, later paint covering earlier, and moves the canvas
 * into a Drawing. Pixels reach a canvas through Canvas::Set, which clips at the edges. Tile
 * geometry and the empty-slot mark come from pagerules, while the font and sprite examples are
 * worked out here, so captions and shapes are computed from the same numbers.
 */
#include "layouts.h"

#include <algorithm>

#include "platform/display.h"
#include "platform/font8x16.h"

namespace layoutdoc {

using pagerules::MarkPixel;
using pagerules::TileGrid;

namespace {

// The palette entry is packed as 0xRRGGBB and is split into its bytes. The mask wraps the index
// into 0 to 15, so 16 gives colour 0 again.
Rgb Ega(int n) {
    uint32_t c = tilmak::pc::egaPalette[n & 15];
    return Rgb{uint8_t(c >> 16), uint8_t(c >> 8), uint8_t(c)};
}

Rgb Cga(int n) {
    uint32_t c = tilmak::pc::cgaPalette[n & 3];
    return Rgb{uint8_t(c >> 16), uint8_t(c >> 8), uint8_t(c)};
}

const Rgb kPaper = Ega(15);
const Rgb kInk = Ega(0);
const Rgb kPage = Ega(0);
const Rgb kCells = Ega(8);            // the 8-pixel cell lines on a page
const Rgb kPixels = {34, 34, 34};     // pixel lines of the magnified pictures
const Rgb kMark = Ega(15);
const Rgb kFontMark = Ega(13);        // an odd colour, so EGA sees it too
const Rgb kHit = Ega(12);
const Rgb kNote = Ega(4);

std::string Num(int n) { return std::to_string(n); }

// A page of 320x200 pixels shown at `scale` with its top-left corner at
// (left, top) of the canvas; coordinates are page pixels.
struct PageView {
    // A reference: the view draws on the caller's canvas, so it must not be used after that canvas
    // has been moved into its Drawing.
    Canvas& cv;
    int left, top, scale;
    int X(int px) const { return left + px * scale; }
    int Y(int py) const { return top + py * scale; }
    void Fill(int px, int py, int pw, int ph, Rgb c) const { cv.Fill(X(px), Y(py), pw * scale, ph * scale, c); }
    // The position and size are in page pixels, but the thickness t is in canvas pixels and does
    // not grow with the scale.
    void Frame(int px, int py, int pw, int ph, int t, Rgb c) const {
        cv.Frame(X(px), Y(py), pw * scale, ph * scale, t, c);
    }
    // Lines between the cells of `step` pixels over a region of the page.
    void Lines(int px, int py, int pw, int ph, int step, Rgb c) const {
        // The end is included, so the area gets a closing line. At x = 320 and scale 3 that line
        // lies at left + 960, one canvas pixel past the page, and the margin has to leave room for
        // it. Lines are one canvas pixel thick at every scale.
        for (int x = px; x <= px + pw; x += step) cv.Fill(X(x), Y(py), 1, ph * scale, c);
        for (int y = py; y <= py + ph; y += step) cv.Fill(X(px), Y(y), pw * scale, 1, c);
    }
};

}  // namespace

// The buffer is sized before the body runs, because Fill writes into it through Set. The factors
// are widened to size_t first, so the product is not computed in int.
Canvas::Canvas(int width, int height, Rgb fill)
    : width_(width), height_(height), rgb_(size_t(width) * size_t(height) * 3) {
    Fill(0, 0, width, height, fill);
}

void Canvas::Set(int x, int y, Rgb c) {
    // Points outside the canvas are dropped. Fill, Frame and Text rely on this check and do none
    // of their own, so a label may run over the edge without harm to memory.
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
    uint8_t* p = &rgb_[(size_t(y) * size_t(width_) + size_t(x)) * 3];
    p[0] = c.r;
    p[1] = c.g;
    p[2] = c.b;
}

void Canvas::Fill(int x, int y, int w, int h, Rgb c) {
    for (int j = 0; j < h; j++)
        for (int i = 0; i < w; i++) Set(x + i, y + j, c);
}

// The border grows inward from the rectangle's edge, so the outer size stays w x h whatever the
// thickness. The corners are painted twice in the same colour.
void Canvas::Frame(int x, int y, int w, int h, int t, Rgb c) {
    Fill(x, y, w, t, c);
    Fill(x, y + h - t, w, t, c);
    Fill(x, y, t, h, c);
    Fill(x + w - t, y, t, h, c);
}

// Only the set bits of a glyph are painted, so what lies behind the text shows through. The result
// is the full advance width even when part of the text was clipped, which lets a caller place the
// next item after it.
int Canvas::Text(int x, int y, const std::string& s, Rgb c, Font font) {
    // The font's rows come in pairs; the small face takes one of each.
    const int rows = TextHeight(font), step = font == Font::Big ? 1 : 2;
    for (size_t k = 0; k < s.size(); k++) {
        // The cast keeps a character code above 127 from becoming a negative index where char is
        // signed.
        const uint8_t* glyph = tilmak::pc::font8x16[uint8_t(s[k])];
        for (int r = 0; r < rows; r++)
            for (int i = 0; i < 8; i++)
                if (glyph[r * step] & (0x80 >> i)) Set(x + int(k) * 8 + i, y + r, c);
    }
    return TextWidth(s);
}

// A two-character Big text is 16 x 16, so it starts at cx - 7, cy - 7. Its 15 inked columns then
// run from cx - 7 to cx + 7, even on both sides.
void Canvas::TextCentred(int cx, int cy, const std::string& s, Rgb c, Font font) {
    // The last column and row of every glyph are blank: leave them out of the centring.
    Text(cx - (TextWidth(s) - 1) / 2, cy - (TextHeight(font) - 1) / 2, s, c, font);
}

// Slots are numbered row by row, and those past the page's edge are listed too, with onPage false.
// Leaving them out would break the match between a slot's number and its place in the vector.
std::vector<Slot> Slots(const TileGrid& g) {
    std::vector<Slot> slots;
    for (int k = 0; k < g.fullCount; k++) {
        int c = k % g.perRow, r = k / g.perRow;
        slots.push_back(Slot{k, c * g.xmult + g.xadd, r * g.ymult + g.yadd, g.alt || c < g.columns});
    }
    return slots;
}

namespace {

constexpr int kCaptionLines = 3;

// Lines are 18 pixels apart from y on. The top margin T of each picture counts its caption lines
// by the same 6 + 18 * lines, so a longer caption needs a larger T or it runs into the rulers.
void Caption(Canvas& cv, const std::vector<std::string>& lines, int y = 6) {
    for (const std::string& l : lines) {
        cv.Text(8, y, l, kInk);
        y += 18;
    }
}

Drawing TilePicture(const TileGrid& g) {
    const int S = 3, L = 48, T = 6 + 18 * kCaptionLines + 30, R = 12, B = 12;
    Canvas cv(L + 320 * S + R, T + 200 * S + B, kPaper);
    const int rows = g.fullCount / g.perRow;
    const std::string size = Num(g.size) + "x" + Num(g.size) + " slots ";
    const std::string from = "from (" + Num(g.xadd) + "," + Num(g.yadd) + "); " + Num(g.perRow) + " slots a row, ";
    Caption(cv, {std::string(g.types) + ": " +
                     (g.alt ? size + "side by side " + from + "all on the page"
                            : size + "every " + Num(g.xmult) + " pixels " + from + Num(g.columns) +
                                  " on the page (the others are always empty)"),
                 "slot = " + Num(g.perRow) + " x row + column. GRAB: " + Num(g.fullCount) + " slots (" + Num(rows) +
                     " rows); GRAB n: n up to " + Num(g.maxCount) + ", rounded up to whole rows",
                 "Slot " + Num(kMarkedSlot) + " shows the empty-slot mark: it stores nothing" +
                     (g.size == 8 ? ", and takes no number in a set coded whole (without -T8)"
                                  : " and keeps its number")});

    PageView pv{cv, L, T, S};
    pv.Fill(0, 0, 320, 200, kPage);
    pv.Lines(0, 0, 320, 200, 8, kCells);

    // Digits are 8 pixels wide in both fonts; only the height differs. An 8-pixel slot is 24
    // canvas pixels high and takes the small face, a 16-pixel slot is 48 and takes the big one.
    const Canvas::Font numbers = g.size * S >= 32 ? Canvas::Font::Big : Canvas::Font::Small;
    for (const Slot& s : Slots(g)) {
        if (!s.onPage) continue;
        const int c = s.number % g.perRow, r = s.number / g.perRow;
        // The centre of the slot in canvas pixels, which TextCentred expects.
        const int cx = pv.X(s.x) + g.size * S / 2, cy = pv.Y(s.y) + g.size * S / 2;
        if (s.number == kMarkedSlot) {
            // Drawn as EGA and VGA want it; the CGA form has its own picture.
            pv.Fill(s.x, s.y, g.size, g.size, kPage);
            for (int j = 0; j < 8; j++)
                for (int i = 0; i < 8; i++)
                    if (pagerules::SparseMarkPixel('E', i, j) == MarkPixel::Mark) pv.Fill(s.x + i, s.y + j, 1, 1, kMark);
            // The mark fills the top-left 8x8 block, so the number moves 12 canvas pixels right
            // and down. In a 16-pixel slot that is the centre of the lower right quarter. An
            // 8-pixel slot is covered by the mark and gets no number.
            if (g.size > 8) cv.TextCentred(cx + 4 * S, cy + 4 * S, Num(s.number), Ega(7), numbers);
            continue;
        }
        // Two blues alternate like a chessboard, so slots that touch can still be told apart.
        pv.Fill(s.x, s.y, g.size, g.size, (r + c) % 2 ? Ega(9) : Ega(1));
        // Slots side by side have no room for three digits: the first row and column tell the rest.
        if (!g.alt || g.size > 8 || r == 0 || c == 0)
            cv.TextCentred(cx, cy, Num(s.number), Ega(15), numbers);
    }

    // Where the columns and rows begin, in pixels.
    const int columns = g.alt ? g.perRow : g.columns;
    const Canvas::Font ruler = g.xmult * S >= 40 ? Canvas::Font::Big : Canvas::Font::Small;
    for (int c = 0; c < columns; c++) {
        const int x = c * g.xmult + g.xadd;
        const std::string label = Num(x);
        // Decided label by label. With columns 8 pixels apart the pitch is 24: "96" needs 16 + 2
        // and stays on the lower line, "104" needs 24 + 2, so labels of that length in odd columns
        // move up 12 pixels. T leaves room for both lines.
        const bool staggered = Canvas::TextWidth(label) + 2 > g.xmult * S;
        const int line = staggered && c % 2 ? 1 : 0;
        cv.TextCentred(pv.X(x) + g.size * S / 2, T - 12 - line * 12, label, kInk, ruler);
    }
    for (int r = 0; r < rows; r++) {
        const int y = r * g.ymult + g.yadd;
        const std::string label = Num(y);
        // Right-aligned to end 6 pixels left of the page, and centred on the slot's height.
        cv.Text(L - 6 - Canvas::TextWidth(label), pv.Y(y) + (g.size * S - 16) / 2, label, kInk);
    }
    cv.Text(4, T - 14, "y\\x", kNote, Canvas::Font::Small);
    // The move hands over the pixel buffer instead of copying it; cv is not used afterwards.
    return Drawing{std::string("layout-") + g.file + ".png", std::move(cv)};
}

// The corner mark of each adapter, pixel by pixel.
Drawing SparsePicture() {
    const int Z = 18, block = 8 * Z, gap = 56, L = 24, T = 6 + 18 * 2 + 44;
    const int legendH = 40;
    Canvas cv(L + 3 * block + 2 * gap + L, T + block + 24 + legendH, kPaper);
    Caption(cv, {"The empty-slot mark in the 8x8 block at a slot's top-left",
                 "corner: the slot stores nothing (8x8 sets coded whole skip its number)"});
    struct Panel {
        char adapter;
        const char* title;
        const char* colour;
    } panels[] = {{'C', "CGA (-C)", "colour 3"},
                  {'E', "EGA (-E)", "colour 15, rest 0"},
                  {'V', "VGA (-V)", "15, 31, 47 ... 255"}};
    // The bound must match the number of entries in panels.
    for (int p = 0; p < 3; p++) {
        const int x0 = L + p * (block + gap), y0 = T;
        cv.Text(x0, T - 40, panels[p].title, kInk);
        cv.Text(x0, T - 22, panels[p].colour, kNote);
        for (int j = 0; j < 8; j++)
            for (int i = 0; i < 8; i++) {
                const int x = x0 + i * Z, y = y0 + j * Z;
                // The same rule function that the tile pictures use decides each pixel, so a
                // change of the mark in pagerules shows up here without further edits.
                switch (pagerules::SparseMarkPixel(panels[p].adapter, i, j)) {
                case MarkPixel::Mark: cv.Fill(x, y, Z, Z, kMark); break;
                case MarkPixel::Zero: cv.Fill(x, y, Z, Z, kPage); break;
                case MarkPixel::Free:
                    // Hatched: whatever the artist likes.
                    cv.Fill(x, y, Z, Z, Ega(7));
                    // Diagonal stripes 6 pixels apart, counted from the cell's own corner. Z is
                    // 18, a multiple of 6, so the stripes of neighbouring cells join up; another Z
                    // could break them at the cell edges.
                    for (int d = 0; d < Z; d++)
                        for (int e = 0; e < Z; e++)
                            if ((d + e) % 6 == 0) cv.Set(x + d, y + e, Ega(8));
                    break;
                }
            }
        for (int k = 0; k <= 8; k++) {
            cv.Fill(x0 + k * Z, y0, 1, block, kCells);
            cv.Fill(x0, y0 + k * Z, block, 1, kCells);
        }
        // The cell lines run from 0 to block inclusive, which makes block + 1 pixels. With 2
        // pixels of frame on either side that is block + 5, or 149 for a block of 144.
        cv.Frame(x0 - 2, y0 - 2, block + 5, block + 5, 2, kInk);
    }
    // Legend.
    const int ly = T + block + 20;
    int lx = L;
    // Draws one legend entry and moves lx past it, so the calls run from left to right. The text
    // is painted at the old lx before the sum is added: "mark colour" is 88 wide, so lx goes from
    // 24 to 24 + 22 + 88 + 24 = 158.
    auto key = [&](Rgb c, bool hatched, const std::string& text) {
        cv.Fill(lx, ly, 16, 16, c);
        if (hatched)
            for (int d = 0; d < 16; d++)
                for (int e = 0; e < 16; e++)
                    if ((d + e) % 6 == 0) cv.Set(lx + d, ly + e, Ega(8));
        cv.Frame(lx, ly, 16, 16, 1, kCells);
        lx += 22 + cv.Text(lx + 22, ly, text, kInk) + 24;
    };
    key(kMark, false, "mark colour");
    key(kPage, false, "colour 0");
    key(Ega(7), true, "not looked at");
    return Drawing{"layout-sparse.png", std::move(cv)};
}

// The font example: codes 105 ('i') to 114 ('r'), 10 pixels high, drawn as
// an artist would, with the width marks on the row under each character.
struct FontChar {
    char code;
    // The distance from the character's left edge to its mark, including the blank column after
    // the ink: 'n' has 5 inked columns and width 6.
    int width;
    // Rows left out at the end of an initializer are null pointers, while an empty string is a
    // blank row. A row may also be shorter than the character; what is missing counts as blank.
    const char* rows[10];
};

const FontChar kFontChars[] = {
    {'i', 2, {"#", "", "#", "#", "#", "#", "#", "#"}},
    {'j', 4, {"  #", "", "  #", "  #", "  #", "  #", "  #", "  #", "# #", " #"}},
    {'k', 5, {"#", "#", "#  #", "# #", "##", "##", "# #", "#  #"}},
    {'l', 2, {"#", "#", "#", "#", "#", "#", "#", "#"}},
    {'m', 10, {"", "", "#### ###", "#   #   #", "#   #   #", "#   #   #", "#   #   #", "#   #   #"}},
    {'n', 6, {"", "", "####", "#   #", "#   #", "#   #", "#   #", "#   #"}},
    {'o', 6, {"", "", " ###", "#   #", "#   #", "#   #", "#   #", " ###"}},
    {'p', 6, {"", "", "####", "#   #", "#   #", "#   #", "####", "#", "#", "#"}},
    {'q', 6, {"", "", " ####", "#   #", "#   #", "#   #", " ####", "    #", "    #", "    #"}},
    {'r', 5, {"", "", "# ##", "##", "#", "#", "#", "#"}},
};

// FontExample reads this many entries of FontChar::rows, so the value must not exceed that array's
// size.
constexpr int kFontHeight = 10;
constexpr int kFontRowBreak = 6;   // the first row holds i to n, the second o to r

Drawing FontPicture() {
    const FontLayout layout = FontExample();
    // The picture shows the page area from (8,8), 104 x 40 pixels, each enlarged to 8 x 8. It has
    // to include the last mark row, which is at 42.
    const int Z = 8, px0 = 8, py0 = 8, pw = 104, ph = 40;
    const int L = 88, T = 6 + 18 * 2 + 26, R = 12, B = 6 + 18 * 2 + 4;
    Canvas cv(L + pw * Z + R, T + ph * Z + B, kPaper);
    // Needs a layout with at least one character, as does rowStarts[0] further down.
    const FontLayout::Char& first = layout.chars.front();
    Caption(cv, {"FONT, FONTM page. GRAB " + Num(int(layout.chars.size())) + "," + Num(layout.height) + "," +
                     Num(layout.first) + ": " + Num(int(layout.chars.size())) + " characters " + Num(layout.height) +
                     " pixels high from code " + Num(layout.first) + " ('" + std::string(1, first.code) +
                     "'), the first at (" + Num(first.x) + "," + Num(first.y) + ")",
                 "A width mark (magenta) on the row under each character, at its x + its width"});
    auto X = [&](int x) { return L + (x - px0) * Z; };
    auto Y = [&](int y) { return T + (y - py0) * Z; };
    cv.Fill(L, T, pw * Z, ph * Z, kPage);
    // Collects the top of each text row once, here 16 and 32. Comparing with the last entry alone
    // is enough because FontExample lists the characters row by row.
    std::vector<int> rowStarts;
    for (const FontLayout::Char& c : layout.chars)
        if (rowStarts.empty() || rowStarts.back() != c.y) rowStarts.push_back(c.y);
    // The mark row holds marks and nothing else.
    for (int y : rowStarts) cv.Fill(L, Y(y + layout.height), pw * Z, Z, Rgb{48, 0, 48});
    // The lines of every eighth page pixel are set apart from the rest. Testing x instead of px0 +
    // x works because px0 is itself a multiple of 8; the same holds for py0.
    for (int x = 0; x <= pw; x++) cv.Fill(L + x * Z, T, 1, ph * Z, x % 8 ? kPixels : kCells);
    for (int y = 0; y <= ph; y++) cv.Fill(L, T + y * Z, pw * Z, 1, y % 8 ? kPixels : kCells);
    for (const FontLayout::Char& c : layout.chars) {
        // The square starts one pixel in and is Z - 1 wide, so the grid lines drawn before it stay
        // visible around each page pixel.
        for (const auto& [i, j] : c.ink) cv.Fill(X(c.x + i) + 1, Y(c.y + j) + 1, Z - 1, Z - 1, Ega(15));
        // The mark stands one row below the cell, at x + width: for 'i' at (16,16) with width 2
        // that is page pixel (18,26).
        cv.Fill(X(c.x + c.width) + 1, Y(c.y + layout.height) + 1, Z - 1, Z - 1, kFontMark);
        // The width, under the mark row.
        cv.TextCentred(X(c.x) + c.width * Z / 2, Y(c.y + layout.height + 1) + 12, Num(c.width), Ega(14),
                       Canvas::Font::Small);
    }
    for (int x = px0; x < px0 + pw; x += 8) cv.TextCentred(X(x), T - 10, Num(x), kInk);
    for (int y : rowStarts) {
        cv.Text(L - 6 - Canvas::TextWidth("y=" + Num(y)), Y(y) - 4, "y=" + Num(y), kInk);
        const std::string mark = "mark " + Num(y + layout.height);
        cv.Text(L - 6 - Canvas::TextWidth(mark), Y(y + layout.height) - 4, mark, kFontMark);
    }
    // The caption repeats the rounding FontExample uses for its next row: 16 + 10 = 26, and (26 +
    // 7) & ~7 = 32. The two expressions have to stay alike for the text to fit the picture.
    const int markRow = rowStarts[0] + layout.height;
    Caption(cv,
            {"Width (yellow) = mark x - character x. The next character starts at the mark, rounded up to a "
             "multiple of 8.",
             "A row ends where no mark follows; the next row starts at the mark row rounded up to a multiple of 8 (" +
                 Num(markRow) + " -> " + Num((markRow + 7) & ~7) + ")."},
            T + ph * Z + 6);
    return Drawing{"layout-font.png", std::move(cv)};
}

// Numbers the cells, not the pixels: 40 columns and 25 rows of 8 pixels make up the 320x200 page.
// The view's left and top margins must leave space for the numbers.
void CellRulers(Canvas& cv, const PageView& pv) {
    for (int c = 0; c < 40; c++) cv.TextCentred(pv.X(c * 8) + 4 * pv.scale, pv.top - 11, Num(c), kInk);
    for (int r = 0; r < 25; r++)
        cv.Text(pv.left - 6 - Canvas::TextWidth(Num(r)), pv.Y(r * 8) + (8 * pv.scale - 16) / 2, Num(r), kInk);
}

// A label on a dark box, readable over any picture.
void Label(Canvas& cv, int x, int y, const std::string& s, Rgb c) {
    // The box is painted first, as it would cover the text. With the blank last column and row of
    // the glyphs, it leaves 3 dark pixels at either side and 2 above and below.
    cv.Fill(x - 3, y - 2, Canvas::TextWidth(s) + 5, 19, kPage);
    cv.Text(x, y, s, c);
}

// The comma at the end is wanted: the caller appends the name, or a sprite's insets and then its
// name.
std::string GrabLine(const CellRect& r) {
    return "GRAB " + Num(r.x) + "," + Num(r.y) + "," + Num(r.w) + "," + Num(r.h) + ",";
}

std::string SpriteLine(const SpriteExample& s) {
    return GrabLine(s.cells) + Num(s.left) + "," + Num(s.top) + "," + Num(s.right) + "," + Num(s.bottom) + "," +
           s.name;
}

// Transparent pixels are skipped, so the page and its cell lines show through around the figure.
// px and py are page pixels.
void DrawSprite(const PageView& pv, const SpriteExample& s, int px, int py) {
    for (int j = 0; j < s.cells.h * 8; j++)
        for (int i = 0; i < s.cells.w * 8; i++)
            if (s.Colour(i, j) >= 0) pv.Fill(px + i, py + j, 1, 1, Ega(s.Colour(i, j)));
}

Drawing PicPicture() {
    const int S = 3, L = 40, T = 6 + 18 * 2 + 24, R = 12, B = 12;
    Canvas cv(L + 320 * S + R, T + 200 * S + B, kPaper);
    const PicExample pic = LogoPicture();
    const SpriteExample hero = HeroSprite();
    Caption(cv, {"PIC, PICM, SPRITES: rectangles in cells of 8 pixels from the page's top-left corner; "
                 "GRAB 0,0,40,25,... is the whole page",
                 "PIC, PICM: GRAB x,y,w,h,NAME. SPRITES: GRAB x,y,w,h,left,top,right,bottom,NAME "
                 "(hit rectangle insets in pixels)"});
    PageView pv{cv, L, T, S};
    pv.Fill(0, 0, 320, 200, kPage);
    pv.Lines(0, 0, 320, 200, 8, kCells);
    CellRulers(cv, pv);

    const CellRect& r = pic.cells;
    // Slanted stripes in colours 2 to 7 stand in for artwork. At i = 30, j = 15 the sum is 60, 60
    // / 12 = 5, so the colour is 7; from a sum of 72 on the colours repeat.
    for (int j = 0; j < r.h * 8; j++)
        for (int i = 0; i < r.w * 8; i++) pv.Fill(r.x * 8 + i, r.y * 8 + j, 1, 1, Ega(2 + ((i + 2 * j) / 12) % 6));
    pv.Frame(r.x * 8, r.y * 8, r.w * 8, r.h * 8, 3, Ega(14));
    Label(cv, pv.X(r.x * 8) + 10, pv.Y(r.y * 8) + 10, GrabLine(r) + pic.name, Ega(14));
    Label(cv, pv.X(r.x * 8) + 10, pv.Y(r.y * 8) + 32, Num(r.w * 8) + "x" + Num(r.h * 8) + " pixels at (" +
                                                          Num(r.x * 8) + "," + Num(r.y * 8) + ")", Ega(14));

    const CellRect& h = hero.cells;
    const SpriteNumbers n = Numbers(hero);
    DrawSprite(pv, hero, h.x * 8, h.y * 8);
    pv.Frame(h.x * 8, h.y * 8, h.w * 8, h.h * 8, 2, Ega(14));
    // Drawn straight on the canvas, so the sizes are scaled here. Both ends of the hit rectangle
    // belong to it, hence the + 1: columns 3 to 12 are 10 page pixels, 30 on the canvas.
    cv.Frame(pv.X(h.x * 8 + n.xl), pv.Y(h.y * 8 + n.yl), (n.xh - n.xl + 1) * S, (n.yh - n.yl + 1) * S, 1, kHit);
    Label(cv, pv.X(h.x * 8 + h.w * 8) + 12, pv.Y(h.y * 8) + 4, SpriteLine(hero), Ega(14));
    Label(cv, pv.X(h.x * 8 + h.w * 8) + 12, pv.Y(h.y * 8) + 26, "hit rectangle", kHit);
    return Drawing{"layout-pic.png", std::move(cv)};
}

// The sprite close up, the screen beside its mask screen.
Drawing SpritePicture() {
    const SpriteExample hero = HeroSprite();
    const SpriteNumbers n = Numbers(hero);
    const int Z = 8, w = hero.cells.w * 8, h = hero.cells.h * 8;
    const int L = 112, T = 6 + 18 * 2 + 30, gap = 48, B = 12;
    const int textX = L + 2 * w * Z + gap + 32;
    Canvas cv(textX + 58 * 8, T + h * Z + B, kPaper);
    Caption(cv, {"SPRITES: " + SpriteLine(hero) + ", FRAC 1, no OX= or OY=",
                 "rows of the mask that are wholly transparent at the top and bottom are dropped"});
    // Panel 0 is the screen, panel 1 its mask. Both ask the same Colour, so they cannot disagree
    // on which pixels are opaque.
    for (int panel = 0; panel < 2; panel++) {
        const int x0 = L + panel * (w * Z + gap);
        cv.Text(x0, T - 22, panel ? "mask screen" : "screen", kInk);
        // The mask starts out white, meaning transparent, and the loop below blackens its opaque
        // pixels.
        cv.Fill(x0, T, w * Z, h * Z, panel ? kMark : kPage);
        for (int j = 0; j < h; j++)
            for (int i = 0; i < w; i++) {
                const int c = hero.Colour(i, j);
                if (c >= 0) cv.Fill(x0 + i * Z, T + j * Z, Z, Z, panel ? kPage : Ega(c));
            }
        for (int i = 0; i <= w; i++) cv.Fill(x0 + i * Z, T, 1, h * Z, i % 8 ? (panel ? Ega(7) : kPixels) : kCells);
        for (int j = 0; j <= h; j++) cv.Fill(x0, T + j * Z, w * Z, 1, j % 8 ? (panel ? Ega(7) : kPixels) : kCells);
        if (!panel) {
            // The rows dropped above and below, hatched.
            for (int j = 0; j < h; j++) {
                // Hatches the rows that are not stored: 0 to 4 and 30 to 31 for this sprite. The
                // hit rectangle is framed afterwards so that the hatching cannot cover it.
                if (j >= n.firstRow && j <= n.lastRow) continue;
                for (int d = 0; d < w * Z; d++)
                    for (int e = 0; e < Z; e++)
                        if ((d + e) % 6 == 0) cv.Set(x0 + d, T + j * Z + e, Ega(7));
            }
            cv.Frame(x0 + n.xl * Z, T + n.yl * Z, (n.xh - n.xl + 1) * Z, (n.yh - n.yl + 1) * Z, 2, kHit);
        }
    }
    for (int j : {0, n.firstRow, n.lastRow}) {
        const std::string label = "row " + Num(j);
        cv.Text(L - 8 - Canvas::TextWidth(label), T + j * Z + Z / 2 - 8, label, kInk);
    }
    int y = T;
    // Writes one line of the text column and steps y down by 18; the additions to y between calls
    // set the groups apart.
    auto line = [&](const std::string& s, Rgb c) {
        cv.Text(textX, y, s, c);
        y += 18;
    };
    line(Num(w) + "x" + Num(h) + " pixels at (" + Num(hero.cells.x * 8) + "," + Num(hero.cells.y * 8) + ")", kInk);
    line("mask: black opaque, white transparent", kInk);
    line("  (CGA 3, EGA 15, VGA 255 to be dropped)", kInk);
    y += 10;
    line("rows " + Num(n.firstRow) + " to " + Num(n.lastRow) + " stored: height " + Num(n.storedRows), kInk);
    line("orgy = " + Num(n.orgy) + ", the rows dropped above", kInk);
    y += 10;
    line("hit rectangle (red), inclusive:", kHit);
    line("  xl = left = " + Num(n.xl), kHit);
    line("  yl = top = " + Num(n.yl), kHit);
    line("  xh = " + Num(w) + " - right - 1 = " + Num(n.xh), kHit);
    line("  yh = " + Num(h) + " - bottom - 1 = " + Num(n.yh), kHit);
    line("  from the top of the whole rectangle", kHit);
    return Drawing{"layout-sprite.png", std::move(cv)};
}

// The adapters' colour numbers as TILMAK shows them, and what each is in a mask.
Drawing ColoursPicture() {
    const int sw = 56, pitch = 62, L = 16, T = 6 + 18 * 2 + 8;
    // Each of the two rows takes 18 + 24 + sw + 28 = 126 pixels, the same sum by which y advances
    // in the loop. The last 24 hold the VGA line.
    Canvas cv(L + 16 * pitch + 8, T + 2 * (18 + 24 + sw + 28) + 24, kPaper);
    Caption(cv, {"Colour numbers as TILMAK shows them; a 2- or 4-plane file's palette counts only as these colours in "
                 "another order",
                 "Under each: the bits of the planes (plane 0 last), and the colour in a mask screen"});
    int y = T;
    for (int adapter = 0; adapter < 2; adapter++) {
        const bool cga = adapter == 0;
        const int count = cga ? 4 : 16;
        cv.Text(L, y, cga ? "CGA (-C): 2 planes, colours 0 to 3" : "EGA (-E): 4 planes, colours 0 to 15", kInk);
        y += 24;
        for (int n = 0; n < count; n++) {
            const int x = L + n * pitch;
            cv.Fill(x, y, sw, sw, cga ? Cga(n) : Ega(n));
            cv.Frame(x, y, sw, sw, 1, kInk);
            // White digits go on the dark swatches, CGA 0 and EGA 0 to 6; the others get black
            // ones.
            const Rgb text = (cga ? n == 0 : n < 8 && n != 7) ? Ega(15) : kInk;
            cv.TextCentred(x + sw / 2, y + sw / 2, Num(n), text);
            std::string bits;
            // Runs from the highest plane down, so plane 0 comes last: EGA colour 10 gives 1010,
            // CGA colour 2 gives 10.
            for (int b = (cga ? 1 : 3); b >= 0; b--) bits += (n >> b) & 1 ? '1' : '0';
            cv.TextCentred(x + sw / 2, y + sw + 10, bits, kInk, Canvas::Font::Small);
            // On EGA plane 0 alone decides, so odd numbers are clear. On CGA both bits count: 0 is
            // solid, 3 is clear, and 1 and 2 are partly so. The words other than "solid" are
            // written in red.
            const char* mask = cga ? (n == 0 ? "solid" : n == 3 ? "clear" : "part") : (n % 2 ? "clear" : "solid");
            cv.TextCentred(x + sw / 2, y + sw + 22, mask, n % 2 || (cga && n) ? kNote : kInk, Canvas::Font::Small);
        }
        y += sw + 28 + 18;
    }
    cv.Text(L, y, "VGA (-V): 8 planes or PBM, 256 colours from the file's own palette; in a mask 0 is solid",
            kInk);
    return Drawing{"layout-colours.png", std::move(cv)};
}

}  // namespace

FontLayout FontExample() {
    FontLayout f;
    f.height = kFontHeight;
    f.first = 'i';
    // The pen starts at (16,16); n is the index of the character about to be placed.
    int x = 16, y = 16, n = 0;
    for (const FontChar& fc : kFontChars) {
        // Index 6 is 'o'. The row changes before it is placed, so it lands at x = 16, y = (16 + 10
        // + 7) & ~7 = 32.
        if (n++ == kFontRowBreak) {
            x = 16;
            y = (y + kFontHeight + 7) & ~7;
        }
        // The ink list starts empty and is filled with positions relative to the character;
        // FontPicture adds x and y when it draws them.
        FontLayout::Char c{fc.code, x, y, fc.width, {}};
        for (int j = 0; j < kFontHeight; j++)
            if (fc.rows[j])
                for (int i = 0; fc.rows[j][i]; i++)
                    if (fc.rows[j][i] == '#') c.ink.push_back({i, j});
        f.chars.push_back(c);
        // Rounds the mark's column up to a multiple of 8. 'i' at 16 with width 2 gives 25 & ~7 =
        // 24 for 'j'; a mark already on a multiple of 8 would be the next start itself.
        x = (x + fc.width + 7) & ~7;
    }
    return f;
}

PicExample LogoPicture() { return PicExample{{2, 2, 14, 8}, "LOGO"}; }

// The cells make a rectangle of 16 x 32 pixels at page pixel (160,24). Colour has the figure's
// rows and columns built in, so a change of the size here does not rescale it.
SpriteExample HeroSprite() { return SpriteExample{{20, 3, 2, 4}, 3, 6, 3, 2, "HERO"}; }

// A figure 16 pixels wide: head, body and legs, rows 5 to 29.
int SpriteExample::Colour(int i, int j) const {
    const int dx = i - 8, dy = j - 9;
    // A disc of radius 4 around (8,9), cut off where the body begins. Its top row is 5, which
    // becomes firstRow and orgy in Numbers.
    if (j < 13) return dx * dx + dy * dy <= 16 ? 14 : -1;
    // Columns 3 to 12, with the two outer ones in a darker red as an outline. The earlier return
    // leaves rows 13 to 25 for this test.
    if (j < 26) return i >= 3 && i < 13 ? (i == 3 || i == 12 ? 4 : 12) : -1;
    // Two legs, columns 4 to 6 and 9 to 11; columns 7 and 8 between them stay transparent.
    if (j < 30) return i >= 4 && i < 12 && (i < 7 || i > 8) ? 6 : -1;
    return -1;
}

// Scans the whole rectangle for opaque pixels. For HeroSprite they lie in rows 5 to 29, so 25 rows
// are stored and orgy is 5.
SpriteNumbers Numbers(const SpriteExample& s) {
    const int w = s.cells.w * 8, h = s.cells.h * 8;
    SpriteNumbers n{-1, -1, 0, 0, 0, 0, 0, 0};
    for (int j = 0; j < h; j++)
        for (int i = 0; i < w; i++)
            if (s.Colour(i, j) >= 0) {
                if (n.firstRow < 0) n.firstRow = j;
                n.lastRow = j;
            }
    n.storedRows = n.lastRow - n.firstRow + 1;
    n.orgy = n.firstRow;
    n.xl = s.left;
    n.yl = s.top;
    // The right and bottom insets count from the far edges, and the - 1 makes the result the last
    // pixel inside: 16 - 3 - 1 = 12 and 32 - 2 - 1 = 29. The values are relative to the whole
    // rectangle, not to the first stored row.
    n.xh = w - s.right - 1;
    n.yh = h - s.bottom - 1;
    return n;
}

// The names must differ from one another, since the caller uses them as file names and a repeated
// one would name the same file twice.
std::vector<Drawing> DrawAll() {
    std::vector<Drawing> all;
    for (const TileGrid& g : pagerules::kTileGrids) all.push_back(TilePicture(g));
    all.push_back(SparsePicture());
    all.push_back(FontPicture());
    all.push_back(PicPicture());
    all.push_back(SpritePicture());
    all.push_back(ColoursPicture());
    return all;
}

}  // namespace layoutdoc

// The pictures of docs/screens.md, "Drawing your screens": each page layout the
// grabber walks, drawn large enough to read, labelled in the program's own
// font and coloured with the adapters' own colours.
#pragma once
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "core/pagerules.h"

namespace layoutdoc {

struct Rgb {
    uint8_t r, g, b;
};

// An RGB picture, 3 bytes a pixel, top row first.
class Canvas {
public:
    enum class Font { Big, Small };   // 8x16, or 8x8 from every other row

    Canvas(int width, int height, Rgb fill);
    int width() const { return width_; }
    int height() const { return height_; }
    const std::vector<uint8_t>& rgb() const { return rgb_; }

    void Set(int x, int y, Rgb c);
    void Fill(int x, int y, int w, int h, Rgb c);
    void Frame(int x, int y, int w, int h, int thickness, Rgb c);
    // Draws s with its top-left corner at (x, y); returns its width.
    int Text(int x, int y, const std::string& s, Rgb c, Font font = Font::Big);
    static int TextWidth(const std::string& s) { return int(s.size()) * 8; }
    static int TextHeight(Font font) { return font == Font::Big ? 16 : 8; }
    void TextCentred(int cx, int cy, const std::string& s, Rgb c, Font font = Font::Big);

private:
    int width_, height_;
    std::vector<uint8_t> rgb_;
};

// A slot of a tile grid as the grabber numbers it within one GRAB.
struct Slot {
    int number;
    int x, y;      // top-left pixel on the page
    bool onPage;   // false: a column past the page's edge, always empty
};

// The slots of GRAB without a number, in the grabber's order.
std::vector<Slot> Slots(const pagerules::TileGrid& g);

// The slot that carries the empty-slot mark in every tile picture.
constexpr int kMarkedSlot = pagerules::kMarkedSlot;

// The example of the font picture: where each character stands and how wide
// its mark makes it, as the grabber has to find them.
struct FontLayout {
    struct Char {
        char code;
        int x, y, width;
        std::vector<std::pair<int, int>> ink;   // pixels of the character, from its top-left
    };
    int height;
    int first;   // the code of the first character
    std::vector<Char> chars;
};
FontLayout FontExample();

// A rectangle of a picture or sprite GRAB line, in cells of 8 pixels.
struct CellRect {
    int x, y, w, h;
};

// The picture of the cell picture.
struct PicExample {
    CellRect cells;
    const char* name;
};
PicExample LogoPicture();

// The sprite of the sprite pictures: its rectangle, the insets of its hit
// rectangle, and its pixels.
struct SpriteExample {
    CellRect cells;
    int left, top, right, bottom;   // insets in pixels
    const char* name;
    // The EGA colour of pixel (i, j) of the rectangle, or -1 where the mask
    // is transparent.
    int Colour(int i, int j) const;
};
SpriteExample HeroSprite();

// What the grabber makes of the sprite (FRAC 1, no OX= or OY=).
struct SpriteNumbers {
    int firstRow, lastRow;   // the first and last row with an opaque pixel
    int storedRows, orgy;
    int xl, yl, xh, yh;      // the hit rectangle, inclusive
};
SpriteNumbers Numbers(const SpriteExample& s);

struct Drawing {
    std::string name;   // file name in docs/
    Canvas canvas;
};

// Every picture, in the order docs/screens.md shows them.
std::vector<Drawing> DrawAll();

}  // namespace layoutdoc

// The status screen image. Rows are drawn below with stand-ins for the
// code page 437 characters so the picture stays readable:
//   # DBh block   ~ B1h shadow   = CDh   | BAh
//   { C9h  } BBh  [ C8h  ] BCh   < CCh   > B9h
// Rows 1 to 23 are white on blue, rows 24 and 25 light grey on black.
#include "core/statusimage.h"

#include <array>
#include <string_view>

namespace tilmak {

namespace {

// The position of each label matters as well as its text, because the console writes values at
// fixed cells: "Version:" ends in column 42 of row 4, and the version text goes to column 43. The
// twelve blank rows, 8 to 19, hold the message window. A label that moves needs its gotoxy moved
// too.
constexpr std::string_view rows[25] = {
    "{==============================================================================}",
    "|#####~ #~ #~   #~  #~  #~  #~ #~ Multi-Videomode,Multi-Format Graphic Grabber |",
    "|  #~   #~ #~   ##~##~ #~#~ #~#~  Built for the makers of the game             |",
    "|  #~   #~ #~   #~#~#~ ###~ ##~   Version:                                     |",
    "|  #~   #~ #~   #~  #~ #~#~ #~#~  Video Mode:                                  |",
    "|  #~   #~ ###~ #~  #~ #~#~ #~ #~ Number of graphic chunks:                    |",
    "<==============================================================================>",
    "|                                                                              |",
    "|                                                                              |",
    "|                                                                              |",
    "|                                                                              |",
    "|                                                                              |",
    "|                                                                              |",
    "|                                                                              |",
    "|                                                                              |",
    "|                                                                              |",
    "|                                                                              |",
    "|                                                                              |",
    "|                                                                              |",
    "<==============================================================================>",
    "|Original Length of graphics:                Compressed length:                |",
    "|Number of SPARSE tiles:                     SPARSE bytes:                     |",
    "[==============================================================================]",
    "                                                                                ",
    "                                                                                ",
};

constexpr uint8_t Cp437(char c) {
    switch (c) {
    case '#': return 0xDB;
    case '~': return 0xB1;
    case '=': return 0xCD;
    case '|': return 0xBA;
    case '{': return 0xC9;
    case '}': return 0xBB;
    case '[': return 0xC8;
    case ']': return 0xBC;
    case '<': return 0xCC;
    case '>': return 0xB9;
    default: return uint8_t(c);
    }
}

// 25 rows of 80 cells at two bytes each make the 4000 bytes.
constexpr std::array<uint8_t, 4000> Build() {
    std::array<uint8_t, 4000> image{};
    for (int y = 0; y < 25; y++) {
        for (int x = 0; x < 80; x++) {
            // The character is the even byte of a cell and the attribute the odd one. Row 4,
            // column 43 is y = 3, x = 42: bytes 564 and 565.
            image[size_t(y * 160 + x * 2)] = Cp437(rows[y][size_t(x)]);
            // The high half of the attribute is the background, the low half the foreground. y
            // counts from 0, so y < 23 covers rows 1 to 23.
            image[size_t(y * 160 + x * 2 + 1)] = y < 23 ? 0x1F : 0x07;
        }
    }
    return image;
}

// A row that is too short would make Build read past its end, and one that is too long would lose
// its tail without notice. A row left out of the list is an empty view and fails here as well.
constexpr bool RowsAreEighty() {
    for (const auto& r : rows)
        if (r.size() != 80) return false;
    return true;
}
static_assert(RowsAreEighty());

}  // namespace

// A const at namespace scope is local to its file unless declared extern. Build can run at compile
// time, so the image is ready before any start-up code uses it.
extern const std::array<uint8_t, 4000> StatusImage = Build();

}  // namespace tilmak

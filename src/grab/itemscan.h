// Helpers the font, picture and sprite grabbers share: reading the GRAB
// line, the names, and the tests that keep a grab inside its buffers.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/types.h"

namespace tilmak {

// The current line as far as it goes (never past the 80-byte buffer).
std::string ScriptLine();

// How a grabber reads its GRAB line. The first number is found from column
// 6 (after "GRAB "), each further one by the next comma or blank and then
// the next character of `starts`; each is read by ReadNumber and kept in 16
// bits, and one the line does not hold is 0. The name starts at the first
// capital letter after the next comma or blank.
struct GrabForm {
    enum Name : uint8_t {
        NONAME,  // fonts: numbers only
        TOEND,   // pictures: the name runs to the end of the line, cut at its first CR
        WORD,    // sprites: the name ends at the next comma or blank, and the options follow
    };
    int count;           // numbers on the line, at most GRABNUMBERS
    const char* starts;  // what a number is found by
    bool inPlace;        // the first number is read at column 6 itself, and the second searched from there
    Name name;
};

inline constexpr int GRABNUMBERS = 8;
// amount, height, first code; a minus sign before the second or third number is passed over.
inline constexpr GrabForm FONTGRAB{3, "0123456789", true, GrabForm::NONAME};
// x, y, width, height in cells, then the name; no minus sign.
inline constexpr GrabForm PICGRAB{4, "0123456789", false, GrabForm::TOEND};
// x, y, width, height in cells, the four hit-rectangle insets, then the name and options.
inline constexpr GrabForm SPRITEGRAB{8, "-0123456789", false, GrabForm::WORD};

// A setting after a sprite's name: "OX=", "OY=" or "SHIFTS=" and the number
// after it, the whole 32-bit long.
struct GrabOption {
    enum Key : uint8_t { OX, OY, SHIFTS } key;
    int32_t value;
};

struct GrabLine {
    int16_t number[GRABNUMBERS] = {};
    std::string name;
    // What the scan passed over between the last number and the name's
    // first capital letter, the separator after the number included.
    std::string before;
    // Every place of the text after the name where a key begins, in line
    // order: a key given twice is there twice.
    std::vector<GrabOption> options;
};

GrabLine ScanGrabLine(std::string_view line, const GrabForm& form);

// Bytes per row of the converted screen (one plane for EGA) and pixels a
// row can hold, both from CurrentLBM.
int32_t ScreenStride();
int32_t ScreenPixels();

// The screens a grab of kind "PIC", "SPRITES" ... needs are loaded, and a
// loaded mask screen matches its screen (CheckMaskScreen); otherwise a fatal stop.
void CheckScreens(const char* kind, bool masked);

// Both screens are read with CurrentLBM, the size of the one loaded last, so
// a mask screen whose width, height or planes differ from its screen's is a
// fatal stop naming both files. Every grab calls it before it reads a screen.
void CheckMaskScreen();

// A rectangle in pixels lies inside the loaded screen (width and height
// may be 0); otherwise a fatal stop naming the item.
void CheckRectangle(const char* kind, const char* name, int32_t x, int32_t y, int32_t w, int32_t h);

// Names must leave room for the terminating zero of their 32-byte entry,
// and make a symbol of the header sources that no other name of the run
// gives (ClaimName, core/location.h). kind: "PIC", "PICM" or "SPRITE".
void CheckNameLength(const char* kind, const std::string& name);

// An item of size bytes stored at offset would end beyond the grab buffer:
// the buffer message, and the program exits as CheckBuffer does.
void CheckRoom(int32_t size);

// The item of size bytes at `at` of the grab buffer is background alone:
// colour 0 everywhere (0 bits in every layout) or, with maskBytes of mask
// first, every pixel transparent.
bool IsBackground(uint32_t at, uint32_t size, uint32_t maskBytes = 0);
// A warning when it is.
void WarnIfBackground(const char* kind, const std::string& name, uint32_t at, uint32_t size, uint32_t maskBytes);

}  // namespace tilmak

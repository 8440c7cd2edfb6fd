// Helpers the font, picture and sprite grabbers share: reading the GRAB
// line, the names, and the tests that keep a grab inside its buffers.
#pragma once
#include <cstdint>
#include <string>

#include "core/types.h"

namespace tilmak {

// The current line as far as it goes (never past the 80-byte buffer).
std::string ScriptLine();

// strpbrk on the line: first position at or after pos holding one of set;
// npos (std::string::npos) when pos is npos or nothing is found.
size_t FindAny(const std::string& line, size_t pos, const char* set);

// The standard library's long conversion at pos (blanks skipped, optional
// sign, digits), in 32 bits, saturating; npos or no digits give 0.
int32_t ReadLong(const std::string& line, size_t pos);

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

// Names must leave room for the terminating zero of their 32-byte entry.
void CheckNameLength(const char* kind, const std::string& name);

// An item of size bytes stored at offset would end beyond the grab buffer:
// the buffer message, and the program exits as CheckBuffer does.
void CheckRoom(int32_t size);

}  // namespace tilmak

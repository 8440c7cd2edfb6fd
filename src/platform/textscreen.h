// The 80x25 colour text screen and the two ways text reaches it: the
// console calls (window, cursor, colours, direct writes) and the BIOS
// teletype that standard output goes through. In text mode the cells are
// segment B800h; in the graphics modes they go to an off-screen page so the
// CGA graphics memory is never written with text.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

namespace tilmak::pc {

constexpr int TEXTCOLS = 80;
constexpr int TEXTROWS = 25;

struct TextWindowStruct {
    int left, top, right, bottom;  // screen columns and rows from 1
};

inline TextWindowStruct textWindow = {1, 1, TEXTCOLS, TEXTROWS};
inline int cursorX = 1, cursorY = 1;  // on the screen, from 1 (the BIOS cursor)
inline uint8_t textAttr = 0x07;       // attribute of console output
inline uint32_t textChanges = 0;      // bumped by every change of cells or cursor

// The cells text goes to now (4000 bytes: character, attribute).
uint8_t* TextCells();
bool InTextMode();

// Console calls; coordinates inside the window count from 1.
void TextWindow(int left, int top, int right, int bottom);
void TextGotoXY(int x, int y);
int TextWhereX();
int TextWhereY();
void TextColor(int color);
void TextBackground(int color);
void TextClrScr();
void TextClrEol();
void TextWrite(const char* s, size_t n);  // \n line feed, \r return, wraps and scrolls in the window

// The teletype: standard output on the screen at the cursor. The C library
// turns "\n" into CR LF; tabs go to the next multiple of eight; the whole
// screen scrolls.
void TtyWrite(const char* s, size_t n);

// Writes text into cells at a screen place, leaving the cursor alone.
void TextPutString(int x, int y, const char* s, uint8_t attr);

// A mode set: cursor home, the off-screen page blanked.
void TextModeChanged();
// Copies a whole 4000-byte screen image into the cells.
void TextCopyImage(const uint8_t* image);

// Finished lines, for the plain presenter: a row that console output wrote
// to is reported once when the cursor leaves it (line feed, scroll, move to
// another row, clear, mode set, standard output, shutdown), as its text from
// the window's left column to the last column written; with the status
// screen up that is within the message window's columns, never the frame.
// Rows whose report is off (the status screen's fields) are never reported.
void TextFinishLine();
inline bool statusScreenUp = false;   // rows outside the message window are not lines
// The text of a row from column left to right, trailing blanks cut, CP437
// above 7Fh and below 20h as UTF-8.
std::string TextRowString(int row, int left, int right);

void ResetTextScreen();

}  // namespace tilmak::pc

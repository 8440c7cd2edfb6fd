#include "platform/textscreen.h"

#include <cstring>

#include "platform/cp437.h"
#include "platform/display.h"
#include "platform/presenter.h"

namespace tilmak::pc {

// Text written while a graphics mode is set.
static uint8_t offscreenPage[TEXTCOLS * TEXTROWS * 2];

// The row console output is writing on and not yet reported (0: none), the
// columns its line may take, and the last column written on it since.
static int dirtyRow = 0;
static int dirtyLeft = 1, dirtyRight = TEXTCOLS;
static int dirtyLast = 0;

bool InTextMode() { return biosMode <= 3 || biosMode == 7; }

uint8_t* TextCells() { return InTextMode() ? segB800 : offscreenPage; }

static void Changed() {
    textChanges++;
    if (InTextMode()) displayChanges++;
}

static void PutCell(int x, int y, uint8_t ch, uint8_t attr) {
    uint8_t* cell = TextCells() + ((y - 1) * TEXTCOLS + (x - 1)) * 2;
    cell[0] = ch;
    cell[1] = attr;
}

static void PutChar(int x, int y, uint8_t ch) { TextCells()[((y - 1) * TEXTCOLS + (x - 1)) * 2] = ch; }

static uint8_t AttrAt(int x, int y) { return TextCells()[((y - 1) * TEXTCOLS + (x - 1)) * 2 + 1]; }

std::string TextRowString(int row, int left, int right) {
    std::string s;
    if (row < 1 || row > TEXTROWS) return s;
    if (left < 1) left = 1;
    if (right > TEXTCOLS) right = TEXTCOLS;
    int last = left - 1;
    const uint8_t* cells = TextCells() + (row - 1) * TEXTCOLS * 2;
    for (int x = left; x <= right; x++)
        if (cells[(x - 1) * 2] != ' ' && cells[(x - 1) * 2] != 0) last = x;
    for (int x = left; x <= last; x++) AppendCp437Utf8(s, cells[(x - 1) * 2]);
    return s;
}

void TextFinishLine() {
    if (dirtyRow == 0) return;
    int row = dirtyRow;
    dirtyRow = 0;
    // What stands beyond the last column written is left from an earlier
    // line ("OBJ files created." over the last section's totals).
    PresentLine(TextRowString(row, dirtyLeft, dirtyLast < dirtyRight ? dirtyLast : dirtyRight));
}

// Called whenever the cursor may have left the row being written.
static void LeftRow() {
    if (dirtyRow != 0 && cursorY != dirtyRow) TextFinishLine();
}

// The status screen's message window.
static constexpr TextWindowStruct messageWindow = {2, 8, 78, 19};

static bool RowIsLine(int row) {
    // With the status screen up only the message window holds lines; its
    // value fields are reported by the status update itself.
    return !statusScreenUp || (row >= messageWindow.top && row <= messageWindow.bottom);
}

// Marks the cell at x of row as written.
static void MarkDirty(int x, int row) {
    if (dirtyRow != row) {
        TextFinishLine();
        if (!RowIsLine(row)) return;
        dirtyRow = row;
        dirtyLeft = textWindow.left;
        dirtyRight = textWindow.right;
        // Text put in the message window with the whole screen as window
        // (the -OBJ line) must not take the frame with it.
        if (statusScreenUp) {
            if (dirtyLeft < messageWindow.left) dirtyLeft = messageWindow.left;
            if (dirtyRight > messageWindow.right) dirtyRight = messageWindow.right;
        }
        dirtyLast = 0;
    }
    if (x > dirtyLast) dirtyLast = x;
}

static void ScrollUp(int left, int top, int right, int bottom, uint8_t attr) {
    uint8_t* cells = TextCells();
    for (int y = top; y < bottom; y++)
        std::memmove(cells + ((y - 1) * TEXTCOLS + left - 1) * 2, cells + (y * TEXTCOLS + left - 1) * 2,
                     size_t(right - left + 1) * 2);
    for (int x = left; x <= right; x++) PutCell(x, bottom, ' ', attr);
}

void TextWindow(int left, int top, int right, int bottom) {
    // Invalid windows are ignored, as the console library does.
    if (left < 1 || top < 1 || right > TEXTCOLS || bottom > TEXTROWS || left > right || top > bottom) return;
    textWindow = {left, top, right, bottom};
    cursorX = left;
    cursorY = top;
    LeftRow();
    Changed();
}

void TextGotoXY(int x, int y) {
    int ax = textWindow.left + x - 1, ay = textWindow.top + y - 1;
    if (x < 1 || y < 1 || ax > textWindow.right || ay > textWindow.bottom) return;
    cursorX = ax;
    cursorY = ay;
    LeftRow();
    Changed();
}

int TextWhereX() { return cursorX - textWindow.left + 1; }
int TextWhereY() { return cursorY - textWindow.top + 1; }

void TextColor(int color) { textAttr = uint8_t((textAttr & 0x70) | (color & 0x8F)); }
void TextBackground(int color) { textAttr = uint8_t((textAttr & 0x8F) | ((color << 4) & 0x70)); }

void TextClrScr() {
    TextFinishLine();
    for (int y = textWindow.top; y <= textWindow.bottom; y++)
        for (int x = textWindow.left; x <= textWindow.right; x++) PutCell(x, y, ' ', textAttr);
    cursorX = textWindow.left;
    cursorY = textWindow.top;
    Changed();
}

void TextClrEol() {
    if (cursorY >= 1 && cursorY <= TEXTROWS)
        for (int x = cursorX; x <= textWindow.right && x <= TEXTCOLS; x++)
            if (x >= 1) PutCell(x, cursorY, ' ', textAttr);
    Changed();
}

void TextWrite(const char* s, size_t n) {
    for (size_t i = 0; i < n; i++) {
        uint8_t c = uint8_t(s[i]);
        switch (c) {
        case 7:  // the bell: the speaker is the program's own business
            break;
        case 8:
            if (cursorX > textWindow.left) cursorX--;
            break;
        case 10:
            cursorY++;
            break;
        case 13:
            cursorX = textWindow.left;
            break;
        default:
            if (cursorX >= 1 && cursorX <= TEXTCOLS && cursorY >= 1 && cursorY <= TEXTROWS) {
                MarkDirty(cursorX, cursorY);
                PutCell(cursorX, cursorY, c, textAttr);
            }
            cursorX++;
            break;
        }
        if (cursorX > textWindow.right) {
            cursorX = textWindow.left;
            cursorY++;
        }
        LeftRow();
        if (cursorY > textWindow.bottom) {
            ScrollUp(textWindow.left, textWindow.top, textWindow.right, textWindow.bottom, textAttr);
            cursorY = textWindow.bottom;
        }
    }
    Changed();
}

static void TtyChar(uint8_t c) {
    switch (c) {
    case 7:
        break;
    case 8:
        if (cursorX > 1) cursorX--;
        break;
    case 10:
        cursorY++;
        break;
    case 13:
        cursorX = 1;
        break;
    default:
        if (cursorX >= 1 && cursorX <= TEXTCOLS && cursorY >= 1 && cursorY <= TEXTROWS) PutChar(cursorX, cursorY, c);
        cursorX++;
        break;
    }
    if (cursorX > TEXTCOLS) {
        cursorX = 1;
        cursorY++;
    }
    if (cursorY > TEXTROWS) {
        // The new bottom line takes the attribute under the cursor.
        ScrollUp(1, 1, TEXTCOLS, TEXTROWS, AttrAt(cursorX, TEXTROWS));
        cursorY = TEXTROWS;
    }
}

void TtyWrite(const char* s, size_t n) {
    TextFinishLine();
    for (size_t i = 0; i < n; i++) {
        uint8_t c = uint8_t(s[i]);
        if (c == '\n') {
            TtyChar(13);
            TtyChar(10);
        } else if (c == '\t') {
            do TtyChar(' ');
            while ((cursorX - 1) % 8 != 0);
        } else {
            TtyChar(c);
        }
    }
    Changed();
}

void TextPutString(int x, int y, const char* s, uint8_t attr) {
    if (y < 1 || y > TEXTROWS) return;
    for (; *s && x <= TEXTCOLS; s++, x++)
        if (x >= 1) PutCell(x, y, uint8_t(*s), attr);
    Changed();
}

// Mode 03h: blank cells in grey on black, the cursor home.
static void BlankTextMode() {
    for (size_t i = 0; i < sizeof offscreenPage; i += 2) {
        offscreenPage[i] = ' ';
        offscreenPage[i + 1] = 0x07;
    }
    cursorX = 1;
    cursorY = 1;
}

void TextModeChanged() {
    TextFinishLine();
    statusScreenUp = false;
    BlankTextMode();
    Changed();
}

void TextCopyImage(const uint8_t* image) {
    TextFinishLine();
    std::memcpy(TextCells(), image, TEXTCOLS * TEXTROWS * 2);
    Changed();
}

void ResetTextScreen() {
    dirtyRow = 0;
    dirtyLast = 0;
    textWindow = {1, 1, TEXTCOLS, TEXTROWS};
    textAttr = 0x07;
    statusScreenUp = false;
    BlankTextMode();
    textChanges = 0;
}

}  // namespace tilmak::pc

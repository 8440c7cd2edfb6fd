// The text console: the two display modes, the status screen with its
// message window, and the console calls every layer prints with.
#pragma once
#include <cstdint>

namespace tilmak {

inline const char* const VERSION_TEXT = "0.40";

void settext();               // text mode 03h (clears the screen)
void videomode(int planes);   // 2, 4, 8: modes 04h, 0Dh, 13h; anything else does nothing
void DispStatusScreen();

// Console (conio) calls on the 80x25 text screen; coordinates count from 1.
void window(int left, int top, int right, int bottom);
void gotoxy(int x, int y);
void textcolor(int color);
void textbackground(int color);
void clrscr();
void clreol();
int cprintf(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
// Standard output (printf): reaches the screen at the cursor, and stdout.
int StdPrintf(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
// A number that changes with every item (the output stage's chunk counts):
// gotoxy(x, y) and cprintf("%d", value), done at most every few milliseconds.
// The last value waiting is drawn before any other console call, a pause or
// the end, so the screen and its lines end as if every one had been.
void CounterXY(int x, int y, int value);

void FlushKeyboard();          // empty the type-ahead buffer

// Starts the presenters main installed (platform/presenter.h): the terminal
// screen is taken then. Every console call does it on first use, and draws
// the counter that waits (CounterXY).
void ConsoleStartup();

// Restores the terminal; called by main on every exit.
void ConsoleShutdown();
// The same at the end of one run of a watch: the window stays open.
void ConsoleEndRun();

// The console's start-up state (text screen, keyboard, speaker; the
// presenters stay installed, stopped), for tests and for the next run of a
// watch; the next console call starts it again.
void ResetConsole();

}  // namespace tilmak

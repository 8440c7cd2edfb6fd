// Placeholders until the console module lands; its author deletes this file.
#include <cstdarg>
#include <cstdio>
#include "common/stop.h"
#include "driver/console.h"
#include "platform/keyboard.h"
#include "platform/speaker.h"
namespace tilmak {
void settext() {}
void videomode(int) {}
void DispStatusScreen() {}
void UpdateWindow() {}
// The message goes through "%s", so a percent sign in a file name is printed rather than read as a
// format.
void errout(const char* m) { std::printf("%s", m); ExitProgram(1); }
void window(int, int, int, int) {}
void gotoxy(int, int) {}
void textcolor(int) {}
void textbackground(int) {}
void clrscr() {}
void clreol() {}
int cprintf(const char* f, ...) { va_list a; va_start(a, f); int n = std::vprintf(f, a); va_end(a); return n; }
int StdPrintf(const char* f, ...) { va_list a; va_start(a, f); int n = std::vprintf(f, a); va_end(a); return n; }
void ScreenPause() {}
void KeyCheck(bool) {}
void DisplayOff(bool) {}
void FlushKeyboard() {}
// Text from cprintf and StdPrintf may still sit in the stdout buffer; this pushes it out.
void ConsoleShutdown() { std::fflush(stdout); }
}  // namespace tilmak
namespace tilmak::pc {
void SpeakerOn(int hz) { speakerOn = true; speakerHz = hz; }
// Only the flag changes; speakerHz keeps the last tone.
void SpeakerOff() { speakerOn = false; }
// The Key is left unwritten, and code that polls until this turns true would never get on.
bool KeyWaiting(Key*) { return false; }
Key ReadKey() { return Key{' ', 0x39}; }
void FlushTypeAhead() {}
void PushKey(Key) {}
}  // namespace tilmak::pc

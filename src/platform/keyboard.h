// The BIOS keyboard: a type-ahead buffer filled from the key source
// (terminal, piped standard input, or nothing at all) and from a presenter
// the user types into (the window, platform/presenter.h).
#pragma once
#include <cstdint>

namespace tilmak::pc {

struct Key {
    uint8_t ch;    // character code: 9 Tab, 13 Enter, 27 Esc
    uint8_t scan;  // scan code: 15 Tab, 28 Enter, 1 Esc
};

// A stop signal (platform/signals.h) reads as Esc waiting, for good.
bool KeyWaiting(Key* key);   // peek without removing
Key ReadKey();               // wait for a key; with no source left, a plain key
void FlushTypeAhead();       // head pointer = tail pointer
void PushKey(Key key);       // a key source (or a test) puts a key in the buffer
// An Esc was seen waiting or read since the last reset: the user asked the
// run to stop (a watch ends with it).
bool EscSeen();

// Where keys come from besides a window.
//  KEYS_TERMINAL: the terminal in raw mode; keys typed at any time wait in
//    the buffer, as on the PC.
//  KEYS_PIPE: bytes of a pipe or file, one byte taken each time the program
//    waits for a key (bytes 9, 13, 27 are Tab, Enter, Esc); the end of the
//    input counts as no source.
//  KEYS_NONE: a wait returns a plain key at once.
enum KeySourceType { KEYS_NONE, KEYS_TERMINAL, KEYS_PIPE };
inline KeySourceType keySource = KEYS_NONE;
void SetKeySource(KeySourceType type, int fd);
void CloseKeySource();       // gives the terminal back its own mode

// The key a byte stands for (character code and the scan code of the PC
// keyboard's key for it).
Key KeyFromByte(uint8_t b);
inline constexpr Key PLAINKEY = {' ', 57};

// Empty buffer, no source, no stop signal (for tests).
void ResetKeyboard();

}  // namespace tilmak::pc

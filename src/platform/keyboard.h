// The BIOS keyboard: a type-ahead buffer filled from the key source
// (terminal, piped standard input, a window, or nothing at all).
#pragma once
#include <cstdint>

namespace tilmak::pc {

struct Key {
    uint8_t ch;    // character code: 9 Tab, 13 Enter, 27 Esc
    uint8_t scan;  // scan code: 15 Tab, 28 Enter, 1 Esc
};

bool KeyWaiting(Key* key);   // peek without removing
Key ReadKey();               // wait for a key; with no source left, a plain key
void FlushTypeAhead();       // head pointer = tail pointer
void PushKey(Key key);       // a key source (or a test) puts a key in the buffer

}  // namespace tilmak::pc

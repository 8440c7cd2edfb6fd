/*
 * Gathers terminal bytes, piped bytes and presenters' keys in one ring of PC keys, which
 * KeyWaiting peeks at and ReadKey empties. Terminal bytes go through termBytes, where
 * ParseTerminal also turns escape sequences into keys; pipe bytes are read only while ReadKey
 * waits on an empty ring. Both calls ask StopRequested before they look at the ring, so a stop
 * goes ahead of queued keys. SetKeySource chooses the source and CloseKeySource must end it, since
 * a terminal in raw mode gets its own mode back there.
 */
#include "platform/keyboard.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <deque>

#include "platform/presenter.h"
#include "platform/signals.h"
#include "platform/terminal.h"

namespace tilmak::pc {

// The BIOS buffer holds 16 words and one stays free: 15 keys.
static constexpr int BUFWORDS = 16;
static Key buffer[BUFWORDS];
// head is the next key to read and tail the next free slot; equal means empty, which is why one
// slot has to stay free.
static int head = 0, tail = 0;

static int keyFd = -1;
static bool inputEnded = false;
static std::deque<uint8_t> termBytes;  // terminal bytes not yet made keys

void PushKey(Key key) {
    int next = (tail + 1) % BUFWORDS;
    // With head 0 and tail 15, next is 0: 15 keys are waiting and the new one is lost.
    if (next == head) return;  // full: the PC beeps and drops the key
    buffer[tail] = key;
    tail = next;
}

static bool TakeKey(Key* key) {
    if (head == tail) return false;
    *key = buffer[head];
    head = (head + 1) % BUFWORDS;
    return true;
}

Key KeyFromByte(uint8_t b) {
    // Scan codes of the US keyboard, by the character's key.
    static const char row1[] = "1234567890-=";  // scan 2 to 13
    static const char rowQ[] = "qwertyuiop[]";  // 16 to 27
    static const char rowA[] = "asdfghjkl;'`";  // 30 to 41
    static const char rowZ[] = "zxcvbnm,./";    // 44 to 53
    static const char shift1[] = "!@#$%^&*()_+";
    static const char shiftQ[] = "QWERTYUIOP{}";
    static const char shiftA[] = "ASDFGHJKL:\"~";
    static const char shiftZ[] = "ZXCVBNM<>?";
    switch (b) {
    case 27: return {27, 1};
    case 8: case 127: return {8, 14};
    case 9: return {9, 15};
    case 13: return {13, 28};
    case 10: return {10, 28};  // Ctrl+Enter
    case ' ': return {' ', 57};
    case '\\': case '|': return {b, 43};
    default: break;
    }
    auto find = [b](const char* plain, const char* shifted, int first) -> int {
        // The plain and shifted strings of a row must keep the same length and order, as one index
        // serves both: 'w' and 'W' are at index 1 of the Q row, so both give scan 17.
        for (int i = 0; plain[i]; i++)
            if (uint8_t(plain[i]) == b || uint8_t(shifted[i]) == b) return first + i;
        return 0;
    };
    if (int s = find(row1, shift1, 2)) return {b, uint8_t(s)};
    if (int s = find(rowQ, shiftQ, 16)) return {b, uint8_t(s)};
    if (int s = find(rowA, shiftA, 30)) return {b, uint8_t(s)};
    if (int s = find(rowZ, shiftZ, 44)) return {b, uint8_t(s)};
    // Byte 3 becomes 'c', index 2 in the Z row: the key is {3, 46}. Bytes 8, 9, 10 and 13 never
    // get here, the switch has taken them.
    if (b >= 1 && b <= 26) {  // Ctrl+letter: the letter's key
        Key k = KeyFromByte(uint8_t('a' + b - 1));
        return {b, k.scan};
    }
    return {b, 0};
}

static bool Readable(int fd, int waitMs) {
    pollfd p{fd, POLLIN, 0};
    for (;;) {
        int r = poll(&p, 1, waitMs);
        // A signal that asks for no stop starts the wait again in full; a stop ends it with false.
        if (r < 0 && errno == EINTR && !StopRequested()) continue;
        return r > 0;
    }
}

// Reads what the terminal has now; false when it is gone.
static bool ReadTerminal(int waitMs) {
    // Nothing to read is not the end of the terminal, so it counts as success.
    if (!Readable(keyFd, waitMs)) return true;
    uint8_t bytes[64];
    ssize_t n = read(keyFd, bytes, sizeof bytes);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) return true;
    if (n <= 0) return false;
    for (ssize_t i = 0; i < n; i++) termBytes.push_back(bytes[i]);
    return true;
}

// An escape sequence of a terminal key: the PC's extended key (character 0).
static bool SequenceKey(const std::deque<uint8_t>& q, size_t end, Key* key) {
    uint8_t fin = q[end];
    int num = 0;
    // Starts after Esc and '[' or 'O' and keeps only the number before ';', so modifiers are
    // ignored: Esc [ 3 ; 5 ~ gives 3, scan 83, the same as without the 5.
    for (size_t i = 2; i < end; i++) {
        if (q[i] == ';') break;
        if (q[i] >= '0' && q[i] <= '9') num = num * 10 + (q[i] - '0');
    }
    uint8_t scan = 0;
    switch (fin) {
    case 'A': scan = 72; break;
    case 'B': scan = 80; break;
    case 'C': scan = 77; break;
    case 'D': scan = 75; break;
    case 'H': scan = 71; break;
    case 'F': scan = 79; break;
    case 'P': case 'Q': case 'R': case 'S': scan = uint8_t(59 + fin - 'P'); break;  // F1-F4
    case 'Z': *key = {9, 15}; return true;  // Shift+Tab: the Tab key
    case '~': {
        static const uint8_t tilde[25] = {0, 71, 82, 83, 79, 73, 81, 71, 79, 0, 0, 59, 60, 61, 62, 63, 0,
                                          64, 65, 66, 67, 68, 0, 0, 0};
        if (num < 25) scan = tilde[num];
        break;
    }
    default: break;
    }
    if (scan == 0) return false;
    *key = {0, scan};
    return true;
}

static void ParseTerminal() {
    while (!termBytes.empty()) {
        uint8_t b = termBytes.front();
        if (b != 27) {
            termBytes.pop_front();
            PushKey(KeyFromByte(b));
            continue;
        }
        // A lone Esc or the start of a key's sequence: give the rest a moment.
        if (termBytes.size() == 1) ReadTerminal(30);
        // Any other byte after Esc is a key of its own: the Esc alone is taken below and that byte
        // goes round the loop again.
        if (termBytes.size() >= 2 && (termBytes[1] == '[' || termBytes[1] == 'O')) {
            size_t end = 2;
            for (int tries = 0; tries < 3; tries++) {
                while (end < termBytes.size() && !(termBytes[end] >= 0x40 && termBytes[end] <= 0x7E)) end++;
                if (end < termBytes.size()) break;
                ReadTerminal(30);
            }
            if (end >= termBytes.size()) {
                termBytes.clear();  // a broken sequence: drop it
                return;
            }
            Key k;
            if (SequenceKey(termBytes, end, &k)) PushKey(k);
            // Removed whole even when SequenceKey did not know it, or its letters would be read as
            // typed keys.
            termBytes.erase(termBytes.begin(), termBytes.begin() + long(end + 1));
            continue;
        }
        termBytes.pop_front();
        PushKey({27, 1});
    }
}

// Keys that arrived by themselves: the terminal's and the window's.
static bool windowOpen = false;
// Never waits for the source. Pipe bytes are left alone here, so KeyWaiting does not see them and
// FlushTypeAhead does not discard them.
static void Gather() {
    windowOpen = PresentEvents(0);
    if (keySource == KEYS_TERMINAL && keyFd >= 0 && !inputEnded) {
        if (!ReadTerminal(0)) inputEnded = true;
        ParseTerminal();
    }
}

// A stop signal is an Esc that no read or flush takes away.
static constexpr Key STOPKEY = {27, 1};
static bool escSeen = false;

static Key Seen(Key k) {
    if (k.scan == 1) escSeen = true;
    return k;
}

bool EscSeen() { return escSeen; }

// A waiting Esc counts as seen though it stays in the ring. key may be null when only the answer
// matters.
bool KeyWaiting(Key* key) {
    Gather();
    if (StopRequested()) {
        escSeen = true;
        if (key) *key = STOPKEY;
        return true;
    }
    if (head == tail) return false;
    Seen(buffer[head]);
    if (key) *key = buffer[head];
    return true;
}

void FlushTypeAhead() {
    // Fetches what was already typed first, so that it is thrown away too and does not turn up at
    // the next read.
    Gather();
    head = tail;
}

Key ReadKey() {
    Key k;
    Gather();
    if (StopRequested()) return Seen(STOPKEY);
    if (TakeKey(&k)) return Seen(k);
    // Reached only when no key is ready: the presenters are brought up to date once before the
    // wait.
    PresentUpdate(true);
    for (;;) {
        if (StopRequested()) return Seen(STOPKEY);
        // Says whether this round had anything that could give a key. Input that ends during a
        // round still counts for it, so the plain key comes one round later at the earliest.
        bool live = windowOpen;
        if (keySource == KEYS_TERMINAL && keyFd >= 0 && !inputEnded) {
            live = true;
            // The wait is short with a window open, because its events are only taken between
            // these waits.
            if (!ReadTerminal(windowOpen ? 10 : 100)) inputEnded = true;
            ParseTerminal();
        } else if (keySource == KEYS_PIPE && keyFd >= 0 && !inputEnded) {
            live = true;
            // Never blocked in read: a stop signal must be seen while waiting.
            if (Readable(keyFd, windowOpen ? 10 : 100)) {
                uint8_t b;
                ssize_t n;
                do n = read(keyFd, &b, 1);
                while (n < 0 && errno == EINTR && !StopRequested());
                if (n == 1) PushKey(KeyFromByte(b));
                else if (n == 0 || errno != EINTR) inputEnded = true;
            }
        }
        // With no input left to poll, the wait is handed to the presenters, or the loop would
        // spin.
        windowOpen = PresentEvents(keySource == KEYS_NONE || inputEnded ? 20 : 0);
        if (TakeKey(&k)) return Seen(k);
        if (!live && !windowOpen) return PLAINKEY;  // nobody can press a key: go on
    }
}

void SetKeySource(KeySourceType type, int fd) {
    CloseKeySource();
    keySource = type;
    keyFd = fd;
    inputEnded = false;
    termBytes.clear();
    // A descriptor that cannot be put in raw mode is read as a pipe instead, and CloseKeySource
    // then has no mode to restore.
    if (type == KEYS_TERMINAL && !TerminalRawInput(fd)) keySource = KEYS_PIPE;
    if (type == KEYS_NONE) keyFd = -1;
}

// Lets go of the descriptor without closing it. Keys already in the ring stay readable.
void CloseKeySource() {
    if (keySource == KEYS_TERMINAL) TerminalRestore();
    keySource = KEYS_NONE;
    keyFd = -1;
}

void ResetKeyboard() {
    CloseKeySource();
    stopSignal = 0;
    escSeen = false;
    head = tail = 0;
    inputEnded = false;
    termBytes.clear();
    windowOpen = false;
}

}  // namespace tilmak::pc

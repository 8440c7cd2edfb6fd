// The steps of the grab and blit primitives that are the same on every
// adapter; primitives.cpp does the rest through the adapter's layout.
#pragma once
#include <cstdint>
#include <cstring>
#include <vector>

#include "core/types.h"

namespace tilmak::grabcore {

// Byte of a converted screen; positions outside the buffer read as `outside`
// (0 for a screen, 0xFF = transparent for a mask screen), so a rectangle or a
// mask screen of another size never reads past either buffer.
inline uint8_t ScreenByte(const std::vector<uint8_t>& screen, int64_t index, uint8_t outside) {
    return (index >= 0 && uint64_t(index) < screen.size()) ? screen[size_t(index)] : outside;
}

// n bytes of a screen row from index on, as ScreenByte reads them: one block
// move when the row lies inside the buffer, byte by byte at its edges.
inline void CopyScreenRow(uint8_t* dest, const std::vector<uint8_t>& screen, int64_t index, int n,
                          uint8_t outside) {
    if (n <= 0) return;
    if (index >= 0 && uint64_t(index) + uint64_t(n) <= screen.size()) {
        std::memcpy(dest, screen.data() + index, size_t(n));
        return;
    }
    for (int c = 0; c < n; c++) dest[c] = ScreenByte(screen, index + c, outside);
}

// Number of bytes of a w x h block, 0 for a negative size.
inline size_t BlockSize(int16_t width, int16_t height) {
    return (width > 0 && height > 0) ? size_t(width) * size_t(height) : 0;
}

// What the trimming of a masked rectangle finds: Optimum's two values, and
// the top row and the height of the rows the grab then stores.
struct Trim {
    OptStruct found;
    int16_t y, height;
};

// The trimming scans of a masked rectangle (x and width in byte columns, the
// mask read with the stride of one plane). It changes nothing: the masked
// grab sets Optimum from it, and the sprite grabber learns beforehand how
// many rows the grab will store.
Trim TrimRows(const std::vector<uint8_t>& mask, int32_t stride, int16_t x, int16_t y, int16_t width,
              int16_t height);

// Sets setbit from the mask block (the first maskBytes bytes of item); under
// -BIT, a fully opaque masked tile (kind: the grab type of the item) gets its
// bit and loses its mask.
void FinishMaskedItem(std::vector<uint8_t>& item, size_t maskBytes, grabtype kind);

// Puts an item into databuffer at off. Bytes that would fall past the end of
// the buffer are not written: the caller's CheckBuffer then stops the run
// with the buffer-too-small message, as it would have after the overrun.
void StoreItem(uint32_t off, const std::vector<uint8_t>& item);

// The item of `size` bytes at the fill level, for the stacking blits; an item
// running past the buffer's end is read from a zero-padded copy in spare.
const uint8_t* ItemAtFillLevel(size_t size, std::vector<uint8_t>& spare);

// Moves the stacking position on past an item (cols: byte columns of the display).
void StackAfter(int16_t width, int16_t height, int cols);

// True when the display routines must not draw.
bool DisplayHidden();

// Step 2 of every blit: an item that would begin off the display is drawn at
// the top-left corner and the stacking restarts there.
void RestartIfOffDisplay(int16_t& x, int16_t& y, int cols);

}  // namespace tilmak::grabcore

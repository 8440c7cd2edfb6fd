// What the grab and blit primitives share whatever the adapter: trimming,
// the -BIT rule, storing, the stacking position.
#include <algorithm>
#include <cstring>

#include "core/settings.h"
#include "core/state.h"
#include "grab/grabcore.h"
#include "grab/primitives.h"
#include "store/databuffer.h"

namespace tilmak::grabcore {

// Stops at the first byte that is not 0xFF. A VGA row of mask colour 5 therefore counts as used,
// although VGAMgrab stores it as transparent. Columns outside the mask screen count as empty.
static bool RowIsEmpty(const std::vector<uint8_t>& mask, int32_t stride, int16_t x, int32_t row,
                       int16_t width) {
    // Raw bytes against 0xFF on every adapter, VGA included.
    for (int32_t c = 0; c < width; c++)
        if (ScreenByte(mask, int64_t(row) * stride + x + c, 0xFF) != 0xFF) return false;
    return true;
}

// Scans down for the first used row and up for the last. With y 10, height 8 and rows 12 to 15
// used, found is {12, 5} and the result is y 12, height 5 - 2 + 1 = 4. If no row is used, found
// stays {0, 0} and the rectangle is returned whole.
Trim TrimRows(const std::vector<uint8_t>& mask, int32_t stride, int16_t x, int16_t y, int16_t width,
              int16_t height) {
    Trim t{OptStruct{0, 0}, y, height};
    for (int32_t r = y; r <= y + height - 1; r++)
        if (!RowIsEmpty(mask, stride, x, r, width)) {
            t.found.y = uint16_t(r);
            break;
        }
    for (int32_t r = y + height - 1; r >= y; r--)
        if (!RowIsEmpty(mask, stride, x, r, width)) {
            t.found.height = uint16_t(r - y);
            break;
        }
    // found.height is the distance of the last used row from y, not a count. It is also 0 when
    // only the top row is used, and the full height is then kept.
    if (t.found.height != 0) t.height = int16_t(t.found.height - (t.found.y - y) + 1);
    if (t.found.y != 0) t.y = int16_t(t.found.y);
    return t;
}

void FinishMaskedItem(std::vector<uint8_t>& item, size_t maskBytes, grabtype kind) {
    bool anyTransparent = std::any_of(item.begin(), item.begin() + long(maskBytes),
                                      [](uint8_t b) { return b != 0; });
    // Set before any return, so it also describes items that keep their mask.
    setbit = anyTransparent ? 0 : 1;
    if (!bit || !setbit) return;

    std::vector<uint8_t>* array = nullptr;
    uint16_t n = 0;
    switch (kind) {
    case TILE8MTYPE:
    case ALT8MTYPE:
        if (cmpt8) array = &T8bit, n = T8whichbit;
        break;
    case TILE16MTYPE:
    case ALT16MTYPE: array = &T16bit, n = T16whichbit; break;
    case TILE32MTYPE:
    case ALT32MTYPE: array = &T32bit, n = T32whichbit; break;
    default: break;
    }
    if (!array) return;  // sprites and masked pictures keep their mask
    // GrabTile refuses a grab that would pass the array, so this always holds.
    if (size_t(n / 8) < array->size()) (*array)[n / 8] |= uint8_t(0x80 >> (n % 8));
    // The pixel blocks move to the front, so the stored item is shorter by maskBytes.
    item.erase(item.begin(), item.begin() + long(maskBytes));
}

void StoreItem(uint32_t off, const std::vector<uint8_t>& item) {
    if (item.empty() || off >= databuffer.size()) return;
    size_t room = databuffer.size() - off;
    std::memcpy(databuffer.data() + off, item.data(), std::min(room, item.size()));
}

// The result points into databuffer or into spare, so it is good only while both are left
// unchanged and spare is alive.
const uint8_t* ItemAtFillLevel(size_t size, std::vector<uint8_t>& spare) {
    if (offset >= 0 && size_t(offset) + size <= databuffer.size()) return databuffer.data() + offset;
    spare.assign(size, 0);
    if (offset >= 0 && size_t(offset) < databuffer.size())
        std::memcpy(spare.data(), databuffer.data() + offset,
                    std::min(size, databuffer.size() - size_t(offset)));
    return spare.data();
}

void StackAfter(int16_t width, int16_t height, int cols) {
    globalx = uint16_t(globalx + width);
    if (height > globalmaxh) globalmaxh = uint16_t(height);
    // Wraps when another item of this same width would not fit. With 80 columns and width 4,
    // position 76 is still used and 80 starts a new row, below the tallest item of the row just
    // ended.
    if (int(globalx) > cols - width) {
        globaly = uint16_t(globaly + globalmaxh);
        globalx = 0;
        globalmaxh = 0;
    }
}

bool DisplayHidden() { return noshow || SkipToStart; }

// Changes the caller's x and y as well as the shared position, so a StackAfter that follows the
// blit counts on from the corner.
void RestartIfOffDisplay(int16_t& x, int16_t& y, int cols) {
    if (x >= cols || y >= 200) {
        x = 0;
        y = 0;
        globalx = globaly = globalmaxh = 0;
    }
}

}  // namespace tilmak::grabcore

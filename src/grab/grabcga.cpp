// CGA grab and blit primitives: 4 pixels per byte, display at B800h with the
// odd rows in the bank at 2000h.
#include "core/settings.h"
#include "core/state.h"
#include "grab/grabcore.h"
#include "grab/primitives.h"
#include "platform/display.h"
#include "store/databuffer.h"

namespace tilmak {

using namespace grabcore;

// The 320 pixels of a display row at 4 per byte. x and width count these byte columns throughout,
// while y and height count pixel rows.
static constexpr int CGACOLS = 80;

// Needs y to be 0 or more. Column 3 of row 5 lies at 2 * 80 + 0x2000 + 3 = 8355.
static uint32_t CGAaddress(int x, int y) { return uint32_t((y / 2) * 80 + (y % 2) * 0x2000 + x); }

void CGAgrab(int16_t x, int16_t y, int16_t width, int16_t height, uint32_t off) {
    int32_t stride = CurrentLBM.width / 4;
    std::vector<uint8_t> item(BlockSize(width, height));
    // The empty test matters when width is 0 or negative but height is positive: item then has no
    // element whose address could be taken.
    for (int r = 0; r < height && !item.empty(); r++)
        CopyScreenRow(&item[size_t(r) * width], lbmscreen, int64_t(y + r) * stride + x, width, 0);
    StoreItem(off, item);
}

// Builds the mask block first and the pixel block behind it, wh bytes each. FinishMaskedItem has
// to come after the loop, because it may remove the front block and so move the pixels.
void CGAMgrab(int16_t x, int16_t y, int16_t width, int16_t height, uint32_t off, int16_t optimize,
              grabtype kind) {
    int32_t stride = CurrentLBM.width / 4;
    if (optimize) TrimRows(maskscreen, 0, stride, x, y, width, height);
    size_t wh = BlockSize(width, height);
    std::vector<uint8_t> item(2 * wh);
    for (int r = 0; r < height && wh; r++)
        for (int c = 0; c < width; c++) {
            size_t i = size_t(r) * width + c;
            int64_t at = int64_t(y + r) * stride + x + c;
            uint8_t m = ScreenByte(maskscreen, at, 0xFF);
            item[i] = m;
            // Transparent pixels must be 0 here, since the masked blit ORs this byte onto the
            // background. Screen byte 0xE4 under mask 0xF0 is stored as 0x04.
            item[wh + i] = uint8_t(ScreenByte(lbmscreen, at, 0) & ~m);
        }
    FinishMaskedItem(item, wh, kind);
    StoreItem(off, item);
}

void CGAblit(int16_t x, int16_t y, int16_t width, int16_t height, const uint8_t* buffer) {
    if (DisplayHidden() || x < 0 || y < 0) return;
    RestartIfOffDisplay(x, y, CGACOLS);
    // Only the right and bottom edges are clipped: at x 78 a width of 4 leaves 2 columns. The
    // buffer is still stepped by the full width, so later rows stay aligned.
    int cols = x + width > CGACOLS ? CGACOLS - x : width;
    int rows = y + height > 200 ? 200 - y : height;
    for (int r = 0; r < rows; r++)
        for (int c = 0; c < cols; c++) pc::WriteB800(CGAaddress(x + c, y + r), buffer[r * width + c]);
}

void CGAMblit(int16_t x, int16_t y, int16_t width, int16_t height, const uint8_t* buffer) {
    if (DisplayHidden() || x < 0 || y < 0) return;
    RestartIfOffDisplay(x, y, CGACOLS);
    int cols = x + width > CGACOLS ? CGACOLS - x : width;
    int rows = y + height > 200 ? 200 - y : height;
    const uint8_t* data = buffer + BlockSize(width, height);
    for (int r = 0; r < rows; r++)
        for (int c = 0; c < cols; c++) {
            uint32_t a = CGAaddress(x + c, y + r);
            int i = r * width + c;
            // Mask bits of 1 keep the background. Background 0xAA, mask 0xF0 and data 0x05 give
            // 0xA5.
            pc::WriteB800(a, uint8_t((pc::ReadB800(a) & buffer[i]) | data[i]));
        }
}

void DoCGAblit(int16_t x, int16_t y, int16_t width, int16_t height) {
    if (DisplayHidden()) return;
    if (nostacking) globalx = uint16_t(x), globaly = uint16_t(y);
    std::vector<uint8_t> spare;
    CGAblit(int16_t(globalx), int16_t(globaly), width, height,
            ItemAtFillLevel(BlockSize(width, height), spare));
    // Has to follow the blit, which may have reset the stacking position to the corner.
    if (!nostacking) StackAfter(width, height, CGACOLS);
}

// Trimmed rows are marked in colour 1.
static void CGABand(int x0, int y0, int width, int count) {
    for (int r = 0; r < count; r++)
        for (int c = 0; c < width; c++) {
            int x = x0 + c, y = y0 + r;
            // 0x55 is 01 in all four pixels. The bands get their own test on all four sides
            // because they do not pass through the blit's clipping.
            if (x >= 0 && x < CGACOLS && y >= 0 && y < 200) pc::WriteB800(CGAaddress(x, y), 0x55);
        }
}

// yadd and hadd are the rows trimmed above and below. With globaly 40, yadd 2, height 10 and hadd
// 4, the bands cover rows 40-41 and 52-55 and the item rows 42-51. Without stacking no bands are
// drawn.
void DoCGAMblit(int16_t x, int16_t y, int16_t width, int16_t height, int16_t yadd, int16_t hadd) {
    if (DisplayHidden()) return;
    if (nostacking) {
        globalx = uint16_t(x), globaly = uint16_t(y);
        yadd = hadd = 0;
    } else if (yadd || hadd) {
        CGABand(globalx, globaly, width, yadd);
        CGABand(globalx, globaly + yadd + height, width, hadd);
    }
    std::vector<uint8_t> spare;
    CGAMblit(int16_t(globalx), int16_t(globaly + yadd), width, height,
             ItemAtFillLevel(2 * BlockSize(width, height), spare));
    if (!nostacking) StackAfter(width, height, CGACOLS);
}

}  // namespace tilmak

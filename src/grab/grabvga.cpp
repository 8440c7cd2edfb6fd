// VGA (mode 13h) grab and blit primitives: one byte per pixel, linear
// display memory at A000h.
#include "core/settings.h"
#include "core/state.h"
#include "grab/grabcore.h"
#include "grab/primitives.h"
#include "platform/display.h"
#include "store/databuffer.h"

namespace tilmak {

using namespace grabcore;

// One byte is one pixel here, so byte columns and pixels are the same and x and width need no
// scaling.
static constexpr int VGACOLS = 320;

// Copies row by row into a packed block without gaps between rows. Parts of the rectangle outside
// the screen buffer become colour 0.
void VGAgrab(int16_t x, int16_t y, int16_t width, int16_t height, uint32_t off) {
    int32_t stride = CurrentLBM.width;
    std::vector<uint8_t> item(BlockSize(width, height));
    for (int r = 0; r < height && !item.empty(); r++)
        CopyScreenRow(&item[size_t(r) * width], lbmscreen, int64_t(y + r) * stride + x, width, 0);
    StoreItem(off, item);
}

// The item is the mask block followed by the pixel block, wh bytes each. Positions outside the
// mask screen read as 0xFF and so become transparent.
void VGAMgrab(int16_t x, int16_t y, int16_t width, int16_t height, uint32_t off, int16_t optimize,
              grabtype kind) {
    int32_t stride = CurrentLBM.width;
    if (optimize) TrimRows(maskscreen, 0, stride, x, y, width, height);
    size_t wh = BlockSize(width, height);
    std::vector<uint8_t> item(2 * wh);
    for (int r = 0; r < height && wh; r++)
        for (int c = 0; c < width; c++) {
            size_t i = size_t(r) * width + c;
            int64_t at = int64_t(y + r) * stride + x + c;
            // Every mask colour but 0 is transparent.
            uint8_t m = ScreenByte(maskscreen, at, 0xFF) ? 0xFF : 0x00;
            item[i] = m;
            item[wh + i] = uint8_t(ScreenByte(lbmscreen, at, 0) & ~m);
        }
    // Has to come after both blocks are filled: it tests the mask block and may then erase it,
    // which moves the pixels to the front of item.
    FinishMaskedItem(item, wh, kind);
    StoreItem(off, item);
}

void VGAblit(int16_t x, int16_t y, int16_t width, int16_t height, const uint8_t* buffer) {
    // A negative position draws nothing at all; there is no clipping at the left or top edge.
    if (DisplayHidden() || x < 0 || y < 0) return;
    RestartIfOffDisplay(x, y, VGACOLS);
    // At x 310 a width of 16 leaves 10 columns. Source rows are still width bytes apart, so the 6
    // clipped bytes are skipped.
    int cols = x + width > VGACOLS ? VGACOLS - x : width;
    int rows = y + height > 200 ? 200 - y : height;
    for (int r = 0; r < rows; r++)
        for (int c = 0; c < cols; c++) pc::WriteA000(uint32_t((y + r) * 320 + x + c), buffer[r * width + c]);
}

void VGAMblit(int16_t x, int16_t y, int16_t width, int16_t height, const uint8_t* buffer) {
    if (DisplayHidden() || x < 0 || y < 0) return;
    RestartIfOffDisplay(x, y, VGACOLS);
    int cols = x + width > VGACOLS ? VGACOLS - x : width;
    int rows = y + height > 200 ? 200 - y : height;
    const uint8_t* data = buffer + BlockSize(width, height);
    for (int r = 0; r < rows; r++)
        for (int c = 0; c < cols; c++) {
            uint32_t a = uint32_t((y + r) * 320 + x + c);
            int i = r * width + c;
            // With a mask of only 0xFF or 0x00 this keeps the background pixel or replaces it
            // whole.
            pc::WriteA000(a, uint8_t((pc::ReadA000(a) & buffer[i]) | data[i]));
        }
}

void DoVGAblit(int16_t x, int16_t y, int16_t width, int16_t height) {
    if (DisplayHidden()) return;
    if (nostacking) globalx = uint16_t(x), globaly = uint16_t(y);
    std::vector<uint8_t> spare;
    VGAblit(int16_t(globalx), int16_t(globaly), width, height,
            ItemAtFillLevel(BlockSize(width, height), spare));
    // The blit may have sent the position back to the corner, so the step to the next place is
    // taken only now.
    if (!nostacking) StackAfter(width, height, VGACOLS);
}

// Trimmed rows are marked by flipping the colours of the background.
static void VGABand(int x0, int y0, int width, int count) {
    for (int r = 0; r < count; r++)
        for (int c = 0; c < width; c++) {
            int x = x0 + c, y = y0 + r;
            if (x < 0 || x >= VGACOLS || y < 0 || y >= 200) continue;
            uint32_t a = uint32_t(y * 320 + x);
            // 0x0F becomes 0x5A. A second band over the same place would restore the first
            // colours, as XOR undoes itself.
            pc::WriteA000(a, uint8_t(pc::ReadA000(a) ^ 0x55));
        }
}

// Marks the trimmed rows above and below the item, then draws the item between them, yadd rows
// below the stacking position. Without stacking both counts are set to 0, so the item appears
// exactly at x, y.
void DoVGAMblit(int16_t x, int16_t y, int16_t width, int16_t height, int16_t yadd, int16_t hadd) {
    if (DisplayHidden()) return;
    if (nostacking) {
        globalx = uint16_t(x), globaly = uint16_t(y);
        yadd = hadd = 0;
    } else if (yadd || hadd) {
        VGABand(globalx, globaly, width, yadd);
        VGABand(globalx, globaly + yadd + height, width, hadd);
    }
    std::vector<uint8_t> spare;
    // The size asked for covers mask and pixels together, since VGAMblit finds the pixels width *
    // height bytes into the buffer.
    VGAMblit(int16_t(globalx), int16_t(globaly + yadd), width, height,
             ItemAtFillLevel(2 * BlockSize(width, height), spare));
    if (!nostacking) StackAfter(width, height, VGACOLS);
}

}  // namespace tilmak

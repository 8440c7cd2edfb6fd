// EGA grab and blit primitives: four plane images of 8 pixels per byte;
// the display is written one plane at a time through the map mask.
#include "core/settings.h"
#include "core/state.h"
#include "grab/grabcore.h"
#include "grab/primitives.h"
#include "platform/display.h"
#include "store/databuffer.h"

namespace tilmak {

using namespace grabcore;

// The 320 pixels of a display row at 8 per byte; x and width are in these byte columns.
static constexpr int EGACOLS = 40;

// Bytes of one plane image, in 32 bits: plane 3 of a 640x350 screen begins at 84000.
static int64_t PlaneSize() { return int64_t(CurrentLBM.width / 8) * CurrentLBM.height; }

// The converted screen holds its planes one after another, and the item keeps that order in blocks
// of wh bytes. For a 320x200 screen a plane is 40 * 200 = 8000 bytes, so plane 2 is read from
// 16000 on.
void EGAgrab(int16_t x, int16_t y, int16_t width, int16_t height, uint32_t off) {
    int32_t stride = CurrentLBM.width / 8;
    int64_t plane = PlaneSize();
    size_t wh = BlockSize(width, height);
    std::vector<uint8_t> item(4 * wh);
    for (int p = 0; p < 4 && wh; p++)
        for (int r = 0; r < height; r++)
            CopyScreenRow(&item[p * wh + size_t(r) * width], lbmscreen, p * plane + int64_t(y + r) * stride + x,
                          width, 0);
    StoreItem(off, item);
}

// The item is five blocks of wh bytes: the mask, then planes 0 to 3. The mask block has to be
// complete before the plane loop, which reads it back from item to clear the transparent pixels in
// each plane.
void EGAMgrab(int16_t x, int16_t y, int16_t width, int16_t height, uint32_t off, int16_t optimize,
              grabtype kind) {
    int32_t stride = CurrentLBM.width / 8;
    int64_t plane = PlaneSize();
    // The mask is plane 0 of the mask screen: odd colours are transparent.
    if (optimize) TrimRows(maskscreen, 0, stride, x, y, width, height);
    size_t wh = BlockSize(width, height);
    std::vector<uint8_t> item(5 * wh);
    for (int r = 0; r < height && wh; r++)
        for (int c = 0; c < width; c++)
            item[size_t(r) * width + c] = ScreenByte(maskscreen, int64_t(y + r) * stride + x + c, 0xFF);
    for (int p = 0; p < 4 && wh; p++)
        for (int r = 0; r < height; r++)
            for (int c = 0; c < width; c++) {
                size_t i = size_t(r) * width + c;
                uint8_t s = ScreenByte(lbmscreen, p * plane + int64_t(y + r) * stride + x + c, 0);
                // One mask serves all four planes, so a transparent pixel becomes colour 0 and the
                // blit's OR leaves the background as it is.
                item[(1 + p) * wh + i] = uint8_t(s & ~item[i]);
            }
    FinishMaskedItem(item, wh, kind);
    StoreItem(off, item);
}

void EGAblit(int16_t x, int16_t y, int16_t width, int16_t height, const uint8_t* buffer) {
    if (DisplayHidden() || x < 0 || y < 0) return;
    RestartIfOffDisplay(x, y, EGACOLS);
    int cols = x + width > EGACOLS ? EGACOLS - x : width;
    int rows = y + height > 200 ? 200 - y : height;
    size_t wh = BlockSize(width, height);
    // Graphics controller register 5 at 0 selects read mode 0 and write mode 0, in which the bytes
    // written reach the planes as they are.
    pc::OutGraphics(5, 0);
    for (int p = 0; p < 4; p++) {
        // Map mask with one bit per plane: p 2 gives 4. On return only plane 3 is still enabled,
        // so whatever draws next has to set the mask itself.
        pc::OutSequencer(2, uint8_t(1 << p));
        // Each plane block starts whole: the rows clipped at the bottom are skipped.
        const uint8_t* block = buffer + p * wh;
        for (int r = 0; r < rows; r++)
            for (int c = 0; c < cols; c++)
                pc::WriteA000(uint32_t((y + r) * 40 + x + c), block[r * width + c]);
    }
}

void EGAMblit(int16_t x, int16_t y, int16_t width, int16_t height, const uint8_t* buffer) {
    if (DisplayHidden() || x < 0 || y < 0) return;
    RestartIfOffDisplay(x, y, EGACOLS);
    int cols = x + width > EGACOLS ? EGACOLS - x : width;
    int rows = y + height > 200 ? 200 - y : height;
    size_t wh = BlockSize(width, height);
    pc::OutGraphics(5, 0);
    for (int p = 0; p < 4; p++) {
        // Reading and writing choose their plane separately: register 4 picks the plane ReadA000
        // returns, the map mask the one written. If the two differed, the background of one plane
        // would be mixed into another.
        pc::OutGraphics(4, uint8_t(p));
        pc::OutSequencer(2, uint8_t(1 << p));
        const uint8_t* data = buffer + (1 + p) * wh;
        for (int r = 0; r < rows; r++)
            for (int c = 0; c < cols; c++) {
                uint32_t a = uint32_t((y + r) * 40 + x + c);
                int i = r * width + c;
                // The mask is indexed without p because its single block applies to each plane.
                // Mask bits of 1 keep the background, and data holds 0 there.
                pc::WriteA000(a, uint8_t((pc::ReadA000(a) & buffer[i]) | data[i]));
            }
    }
}

// Draws what already lies at the fill level, so the item must be stored and offset not yet moved
// past it. While the display is hidden the stacking position does not move either.
void DoEGAblit(int16_t x, int16_t y, int16_t width, int16_t height) {
    if (DisplayHidden()) return;
    if (nostacking) globalx = uint16_t(x), globaly = uint16_t(y);
    std::vector<uint8_t> spare;
    EGAblit(int16_t(globalx), int16_t(globaly), width, height,
            ItemAtFillLevel(4 * BlockSize(width, height), spare));
    if (!nostacking) StackAfter(width, height, EGACOLS);
}

// Trimmed rows are marked in colour ScreenColor XOR 15: all planes cleared,
// then the planes of that colour set.
static void EGABand(int x0, int y0, int width, int count) {
    for (int r = 0; r < count; r++)
        for (int c = 0; c < width; c++) {
            int x = x0 + c, y = y0 + r;
            if (x < 0 || x >= EGACOLS || y < 0 || y >= 200) continue;
            uint32_t a = uint32_t(y * 40 + x);
            // All planes are cleared first because the second write reaches only the selected
            // ones, and the others would keep old pixels. ScreenColor 5 gives 5 ^ 15 = 10, so
            // planes 1 and 3 are set.
            pc::OutSequencer(2, 0x0F);
            pc::WriteA000(a, 0);
            pc::OutSequencer(2, uint8_t(ScreenColor ^ 0x0F));
            pc::WriteA000(a, 0xFF);
        }
}

void DoEGAMblit(int16_t x, int16_t y, int16_t width, int16_t height, int16_t yadd, int16_t hadd) {
    if (DisplayHidden()) return;
    if (nostacking) {
        globalx = uint16_t(x), globaly = uint16_t(y);
        yadd = hadd = 0;
    } else if (yadd || hadd) {
        // The bands are drawn before EGAMblit sets this register, and their plain writes need
        // write mode 0 too.
        pc::OutGraphics(5, 0);
        EGABand(globalx, globaly, width, yadd);
        EGABand(globalx, globaly + yadd + height, width, hadd);
    }
    std::vector<uint8_t> spare;
    // The item starts below its upper band. If that row is 200 or more, the blit moves it to the
    // corner and restarts the stacking.
    EGAMblit(int16_t(globalx), int16_t(globaly + yadd), width, height,
             ItemAtFillLevel(5 * BlockSize(width, height), spare));
    if (!nostacking) StackAfter(width, height, EGACOLS);
}

}  // namespace tilmak

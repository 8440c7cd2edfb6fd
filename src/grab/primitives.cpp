// The grab and blit primitives of the three adapters, written once over a
// description of each adapter's layout. What really differs lives in the
// description: CGA's display banks, EGA's four plane blocks (drawn one at a
// time through the map mask), VGA's mask colours, and how each adapter marks
// the rows a trimmed item lost.
#include <vector>

#include "core/settings.h"
#include "core/state.h"
#include "grab/grabcore.h"
#include "grab/primitives.h"
#include "platform/display.h"
#include "platform/presenter.h"
#include "store/databuffer.h"

namespace tilmak {

using namespace grabcore;

namespace {

struct Layout {
    char letter;      // the adapter's format letter; PixelsPerByte of it
    int planeBlocks;  // blocks of an item and of a converted screen: EGA 4, else 1
    int cols;         // byte columns of the display, which has 200 rows
    bool b800;        // display at B800h, odd rows in the bank at 2000h; else A000h, row after row
    bool colourMask;  // a mask-screen byte is one pixel's colour: transparent unless 0
    void (*markBand)(uint32_t address);  // one display byte of a band of trimmed rows
};

// Bands in colour 1.
void CGAband(uint32_t at) { pc::WriteB800(at, 0x55); }

// Bands in colour ScreenColor XOR 15: all planes cleared, then the planes of
// that colour set.
void EGAband(uint32_t at) {
    pc::OutSequencer(2, 0x0F);
    pc::WriteA000(at, 0);
    pc::OutSequencer(2, uint8_t(ScreenColor ^ 0x0F));
    pc::WriteA000(at, 0xFF);
}

// Bands flip the colours of the background.
void VGAband(uint32_t at) { pc::WriteA000(at, uint8_t(pc::ReadA000(at) ^ 0x55)); }

// Letter, plane blocks and display columns are the adapter table's.
constexpr Layout LayoutFor(graphtype g, bool b800, bool colourMask, void (*markBand)(uint32_t)) {
    return Layout{adapters[g].letter, adapters[g].blocks, adapters[g].columns, b800, colourMask, markBand};
}
constexpr Layout cgaLayout = LayoutFor(CGA, true, false, CGAband);
constexpr Layout egaLayout = LayoutFor(EGA, false, false, EGAband);
constexpr Layout vgaLayout = LayoutFor(VGA, false, true, VGAband);

const Layout* LayoutOf(char letter) {
    for (const Layout* a : {&cgaLayout, &egaLayout, &vgaLayout})
        if (a->letter == letter) return a;
    return nullptr;
}

// Pixels to byte columns, toward zero.
int16_t Bytes(const Layout& a, int16_t pixels) { return int16_t(pixels / PixelsPerByte(a.letter)); }

// Bytes per row of the converted screen, of one plane block for EGA.
int32_t Stride(const Layout& a) { return CurrentLBM.width / PixelsPerByte(a.letter); }

uint32_t Address(const Layout& a, int x, int y) {
    return a.b800 ? uint32_t((y / 2) * a.cols + (y % 2) * 0x2000 + x) : uint32_t(y * a.cols + x);
}
void Put(const Layout& a, uint32_t at, uint8_t v) { a.b800 ? pc::WriteB800(at, v) : pc::WriteA000(at, v); }
uint8_t Get(const Layout& a, uint32_t at) { return a.b800 ? pc::ReadB800(at) : pc::ReadA000(at); }

// EGA takes plane block p into display plane p: write mode 0, then the map
// mask for writing and, when the old byte is read, the read map select.
void WriteMode0(const Layout& a) {
    if (a.planeBlocks > 1) pc::OutGraphics(5, 0);
}
void SelectPlane(const Layout& a, int p, bool reading) {
    if (a.planeBlocks == 1) return;
    if (reading) pc::OutGraphics(4, uint8_t(p));
    pc::OutSequencer(2, uint8_t(1 << p));
}

// The rectangle's rows of every plane block of lbmscreen into dest, one block
// after the other (a 640x350 EGA plane is 28000 bytes: offsets are 64-bit).
void CopyPlanes(const Layout& a, int16_t x, int16_t y, int16_t width, int16_t height, uint8_t* dest) {
    const size_t wh = BlockSize(width, height);
    if (wh == 0) return;
    const int32_t stride = Stride(a);
    const int64_t plane = int64_t(stride) * CurrentLBM.height;
    for (int p = 0; p < a.planeBlocks; p++)
        for (int r = 0; r < height; r++)
            CopyScreenRow(dest + p * wh + size_t(r) * width, lbmscreen, p * plane + int64_t(y + r) * stride + x,
                          width, 0);
}

void Grab(const Layout& a, int16_t x, int16_t y, int16_t width, int16_t height, uint32_t off) {
    std::vector<uint8_t> item(a.planeBlocks * BlockSize(width, height));
    CopyPlanes(a, x, y, width, height, item.data());
    StoreItem(off, item);
}

// The mask block (plane 0 of the mask screen), then the data blocks, each
// byte AND NOT its mask byte.
void MGrab(const Layout& a, int16_t x, int16_t y, int16_t width, int16_t height, uint32_t off,
           int16_t optimize, grabtype kind) {
    const int32_t stride = Stride(a);
    if (optimize) {
        const Trim t = TrimRows(maskscreen, stride, x, y, width, height);
        Optimum = t.found;
        y = t.y;
        height = t.height;
    }
    const size_t wh = BlockSize(width, height);
    std::vector<uint8_t> item((1 + a.planeBlocks) * wh);
    for (int r = 0; r < height && wh; r++)
        for (int c = 0; c < width; c++) {
            const uint8_t m = ScreenByte(maskscreen, int64_t(y + r) * stride + x + c, 0xFF);
            item[size_t(r) * width + c] = a.colourMask ? (m ? 0xFF : 0x00) : m;
        }
    CopyPlanes(a, x, y, width, height, item.data() + wh);
    for (size_t i = wh; i < item.size(); i++) item[i] = uint8_t(item[i] & ~item[i % wh]);
    FinishMaskedItem(item, wh, kind);
    StoreItem(off, item);
}

// Draws an item with its top-left byte at column x, row y: each data block
// into its display plane; with a mask block, each display byte becomes
// (byte AND mask) OR data. Clipped to the display; the bytes clipped off are
// skipped in the mask and in every data block.
void Draw(const Layout& a, int16_t x, int16_t y, int16_t width, int16_t height, const uint8_t* mask,
          const uint8_t* data) {
    if (DisplayHidden() || x < 0 || y < 0) return;
    RestartIfOffDisplay(x, y, a.cols);
    // Unseen, the stacking position still moves as it would.
    if (!pc::DisplayWatched()) return;
    const int cols = x + width > a.cols ? a.cols - x : width;
    const int rows = y + height > 200 ? 200 - y : height;
    const size_t wh = BlockSize(width, height);
    WriteMode0(a);
    for (int p = 0; p < a.planeBlocks; p++) {
        SelectPlane(a, p, mask != nullptr);
        const uint8_t* block = data + p * wh;
        for (int r = 0; r < rows; r++)
            for (int c = 0; c < cols; c++) {
                const uint32_t at = Address(a, x + c, y + r);
                const int i = r * width + c;
                Put(a, at, mask ? uint8_t((Get(a, at) & mask[i]) | block[i]) : block[i]);
            }
    }
}

// count rows from (x0, y0), width byte columns; only what lies on the display.
void Band(const Layout& a, int x0, int y0, int width, int count) {
    for (int r = 0; r < count; r++)
        for (int c = 0; c < width; c++) {
            const int x = x0 + c, y = y0 + r;
            if (x >= 0 && x < a.cols && y >= 0 && y < 200) a.markBand(Address(a, x, y));
        }
}

// The stacking blits: the item at the fill level drawn at the stacking
// position (where it lies with -NS), which then moves on. A masked item
// that lost yadd rows above and hadd below has them marked with bands.
void Stack(const Layout& a, int16_t x, int16_t y, int16_t width, int16_t height, bool masked, int16_t yadd,
           int16_t hadd) {
    if (DisplayHidden()) return;
    if (nostacking) {
        globalx = uint16_t(x), globaly = uint16_t(y);
        yadd = hadd = 0;
    } else if ((yadd || hadd) && pc::DisplayWatched()) {
        WriteMode0(a);
        Band(a, globalx, globaly, width, yadd);
        Band(a, globalx, globaly + yadd + height, width, hadd);
    }
    const size_t wh = BlockSize(width, height);
    std::vector<uint8_t> spare;
    const uint8_t* item = ItemAtFillLevel((masked ? 1 + a.planeBlocks : a.planeBlocks) * wh, spare);
    Draw(a, int16_t(globalx), int16_t(globaly + yadd), width, height, masked ? item : nullptr,
         masked ? item + wh : item);
    if (!nostacking) StackAfter(width, height, a.cols);
}

}  // namespace

void ResetGrab() {
    Optimum = OptStruct{0, 0};
    setbit = 0;
    globalx = globaly = globalmaxh = 0;
    ScreenColor = 0;
    T8whichbit = T16whichbit = T32whichbit = 0;
}

// The entry points take x and width in pixels; the adapter routines count
// byte columns (CGA / 4, EGA / 8, VGA as they are).
void DoGrab(int16_t x, int16_t y, int16_t width, int16_t height, uint32_t off) {
    if (const Layout* a = LayoutOf(format)) Grab(*a, Bytes(*a, x), y, Bytes(*a, width), height, off);
}
void DoMGrab(int16_t x, int16_t y, int16_t width, int16_t height, uint32_t off, int16_t opt, grabtype kind) {
    if (const Layout* a = LayoutOf(format)) MGrab(*a, Bytes(*a, x), y, Bytes(*a, width), height, off, opt, kind);
}
void DoBlit(int16_t x, int16_t y, int16_t width, int16_t height) {
    if (const Layout* a = LayoutOf(format)) Stack(*a, Bytes(*a, x), y, Bytes(*a, width), height, false, 0, 0);
}
void DoMBlit(int16_t x, int16_t y, int16_t width, int16_t height, int16_t yadd, int16_t hadd) {
    if (const Layout* a = LayoutOf(format))
        Stack(*a, Bytes(*a, x), y, Bytes(*a, width), height, true, yadd, hadd);
}

void CGAgrab(int16_t x, int16_t y, int16_t width, int16_t height, uint32_t off) {
    Grab(cgaLayout, x, y, width, height, off);
}
void CGAMgrab(int16_t x, int16_t y, int16_t width, int16_t height, uint32_t off, int16_t optimize,
              grabtype kind) {
    MGrab(cgaLayout, x, y, width, height, off, optimize, kind);
}
void DoCGAblit(int16_t x, int16_t y, int16_t width, int16_t height) {
    Stack(cgaLayout, x, y, width, height, false, 0, 0);
}
void DoCGAMblit(int16_t x, int16_t y, int16_t width, int16_t height, int16_t yadd, int16_t hadd) {
    Stack(cgaLayout, x, y, width, height, true, yadd, hadd);
}
void CGAblit(int16_t x, int16_t y, int16_t width, int16_t height, const uint8_t* buffer) {
    Draw(cgaLayout, x, y, width, height, nullptr, buffer);
}
void CGAMblit(int16_t x, int16_t y, int16_t width, int16_t height, const uint8_t* buffer) {
    Draw(cgaLayout, x, y, width, height, buffer, buffer + BlockSize(width, height));
}

void EGAgrab(int16_t x, int16_t y, int16_t width, int16_t height, uint32_t off) {
    Grab(egaLayout, x, y, width, height, off);
}
void EGAMgrab(int16_t x, int16_t y, int16_t width, int16_t height, uint32_t off, int16_t optimize,
              grabtype kind) {
    MGrab(egaLayout, x, y, width, height, off, optimize, kind);
}
void DoEGAblit(int16_t x, int16_t y, int16_t width, int16_t height) {
    Stack(egaLayout, x, y, width, height, false, 0, 0);
}
void DoEGAMblit(int16_t x, int16_t y, int16_t width, int16_t height, int16_t yadd, int16_t hadd) {
    Stack(egaLayout, x, y, width, height, true, yadd, hadd);
}
void EGAblit(int16_t x, int16_t y, int16_t width, int16_t height, const uint8_t* buffer) {
    Draw(egaLayout, x, y, width, height, nullptr, buffer);
}
void EGAMblit(int16_t x, int16_t y, int16_t width, int16_t height, const uint8_t* buffer) {
    Draw(egaLayout, x, y, width, height, buffer, buffer + BlockSize(width, height));
}

void VGAgrab(int16_t x, int16_t y, int16_t width, int16_t height, uint32_t off) {
    Grab(vgaLayout, x, y, width, height, off);
}
void VGAMgrab(int16_t x, int16_t y, int16_t width, int16_t height, uint32_t off, int16_t optimize,
              grabtype kind) {
    MGrab(vgaLayout, x, y, width, height, off, optimize, kind);
}
void DoVGAblit(int16_t x, int16_t y, int16_t width, int16_t height) {
    Stack(vgaLayout, x, y, width, height, false, 0, 0);
}
void DoVGAMblit(int16_t x, int16_t y, int16_t width, int16_t height, int16_t yadd, int16_t hadd) {
    Stack(vgaLayout, x, y, width, height, true, yadd, hadd);
}
void VGAblit(int16_t x, int16_t y, int16_t width, int16_t height, const uint8_t* buffer) {
    Draw(vgaLayout, x, y, width, height, nullptr, buffer);
}
void VGAMblit(int16_t x, int16_t y, int16_t width, int16_t height, const uint8_t* buffer) {
    Draw(vgaLayout, x, y, width, height, buffer, buffer + BlockSize(width, height));
}

}  // namespace tilmak

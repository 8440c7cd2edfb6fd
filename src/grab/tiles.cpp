// Tile pages: the fixed grids of the twelve tile types, the sparse corner
// mark, the Sparse table and the -BIT arrays of the masked tiles.
#include <string>
#include <vector>

#include "core/location.h"
#include "core/number.h"
#include "core/pagerules.h"
#include "core/settings.h"
#include "core/state.h"
#include "core/stop.h"
#include "grab/grabbers.h"
#include "grab/itemscan.h"
#include "grab/munge.h"
#include "grab/primitives.h"
#include "store/databuffer.h"

namespace tilmak {

namespace {

// The grids are the page rules every drawer of pages shares; the masked
// twin of each type walks its twin's grid.
struct TileKind {
    datakind d;
    const pagerules::TileGrid* grid;
};

// Indexed by grab type - TILE8TYPE.
constexpr TileKind tilekinds[12] = {
    {TILE8DATA, &pagerules::kTileGrids[0]},   {TILE8DATA, &pagerules::kTileGrids[1]},     // TILE8, ALT8
    {TILE8MDATA, &pagerules::kTileGrids[0]},  {TILE8MDATA, &pagerules::kTileGrids[1]},    // TILE8M, ALT8M
    {TILE16DATA, &pagerules::kTileGrids[2]},  {TILE16DATA, &pagerules::kTileGrids[3]},    // TILE16, ALT16
    {TILE16MDATA, &pagerules::kTileGrids[2]}, {TILE16MDATA, &pagerules::kTileGrids[3]},   // TILE16M, ALT16M
    {TILE32DATA, &pagerules::kTileGrids[4]},  {TILE32DATA, &pagerules::kTileGrids[5]},    // TILE32, ALT32
    {TILE32MDATA, &pagerules::kTileGrids[4]}, {TILE32MDATA, &pagerules::kTileGrids[5]},   // TILE32M, ALT32M
};

// The colour number of a pixel of the loaded screen; 0 outside it.
uint8_t ScreenPixel(int32_t x, int32_t y) {
    const int32_t w = CurrentLBM.width, h = CurrentLBM.height;
    if (x < 0 || y < 0 || x >= w || y >= h) return 0;
    auto at = [](int64_t i) -> uint8_t { return uint64_t(i) < lbmscreen.size() ? lbmscreen[size_t(i)] : 0; };
    switch (format) {
    case 'C': return uint8_t((at(int64_t(y) * (w / 4) + x / 4) >> (6 - 2 * (x % 4))) & 3);
    case 'E': {
        uint8_t v = 0;
        const int64_t plane = int64_t(w / 8) * h;
        for (int p = 0; p < 4; p++)
            v = uint8_t(v | (((at(p * plane + int64_t(y) * (w / 8) + x / 8) >> (7 - x % 8)) & 1) << p));
        return v;
    }
    default: return at(int64_t(y) * w + x);
    }
}

// A slot the mark makes empty that holds more than the mark on colour 0:
// art the page will not store. The mark's top row and left column are the
// mark's, whatever their colour (CGA's line may run the whole 8 pixels).
bool ArtBesideMark(int16_t x, int16_t y, int16_t hw) {
    for (int j = 0; j < hw; j++)
        for (int i = 0; i < hw; i++)
            if (!((i == 0 || j == 0) && i < 8 && j < 8) && ScreenPixel(x + i, y + j) != 0) return true;
    return false;
}

std::string SlotList(const std::vector<int>& slots) {
    constexpr size_t SHOWN = 8;
    std::string s = slots.size() == 1 ? "slot " : "slots ";
    for (size_t i = 0; i < slots.size() && i < SHOWN; i++) {
        if (i) s += i + 1 == slots.size() ? " and " : ", ";
        s += std::to_string(slots[i]);
    }
    if (slots.size() > SHOWN) s += " and " + std::to_string(slots.size() - SHOWN) + " more";
    return s;
}

const char* MarkColours() {
    switch (format) {
    case 'C': return "colour 3 along the top row and down the left column";
    case 'E': return "colour 15 along the top row and down the left column, colour 0 inside";
    default: return "a top row and a left column of colours whose low four bits are set (15, 31, ..., 255)";
    }
}

}  // namespace

BitArray BitArrayOf(datakind d) {
    switch (d) {
    case TILE8MDATA: return cmpt8 ? BitArray{&T8bit, &T8whichbit, "T8"} : BitArray{};
    case TILE16MDATA: return BitArray{&T16bit, &T16whichbit, "T16"};
    case TILE32MDATA: return BitArray{&T32bit, &T32whichbit, "T32"};
    default: return BitArray{};
    }
}

void GrabTile(grabtype t) {
    if (t < TILE8TYPE || t > ALT32MTYPE) return;
    const pagerules::TileGrid& grid = *tilekinds[t - TILE8TYPE].grid;
    const datakind d = tilekinds[t - TILE8TYPE].d;
    const int16_t hw = int16_t(grid.size);
    const bool masked = datakinds[d].masked;

    int16_t n = ReadNumber<int16_t>(ScriptLine(), 4);
    if (n > grid.maxCount) {
        // The words are the same for every size: the hint names the section's own.
        const std::string word = SectionWord(t);
        errout("ERROR: You can't grab more than " + std::to_string(grid.maxCount) + " TILE8s on a page!",
               std::string("this is ") + (word[0] == 'A' ? "an " : "a ") + word + " section: GRAB n takes n up to " +
                   std::to_string(grid.maxCount) + " of its slots, in whole rows of " + std::to_string(grid.perRow) +
                   "; GRAB alone takes the whole page, " + std::to_string(grid.fullCount) + " slots");
    }
    // A negative count would lower num: refused.
    if (n < 0) errout("ERROR: You can't grab a negative number of tiles!");
    if (n == 0) n = int16_t(grid.fullCount);
    if (n % grid.perRow) n = int16_t(n + grid.perRow - n % grid.perRow);

    // Room in the tables, checked before anything of the grab is stored.
    const uint32_t first = Data[d].num;
    if (first + uint32_t(n) > totalobjects ||
        uint64_t(d) * totalobjects + first + uint32_t(n) > Sparse.size())
        errout("ERROR: The SPARSE table has no room for " + std::to_string(first + uint32_t(n)) + " " +
               datakinds[d].word + " tiles! Raise -NUM= above " + std::to_string(totalobjects) + ".");
    BitArray bits = masked && bit ? BitArrayOf(d) : BitArray{};
    if (bits.bits && uint32_t(*bits.counter) + uint32_t(n) > bits.bits->size() * 8)
        errout("ERROR: The " + std::string(bits.name) + " bit array can't hold more than " +
               std::to_string(bits.bits->size() * 8) + " masked tiles!");
    CheckMaskScreen();
    // The grid is laid out for a 320x200 page; a smaller screen must not be
    // read past its end.
    const int ppb = PixelsPerByte(format);
    const int usableWidth = (CurrentLBM.width / ppb) * ppb;
    for (int k = 0; k < n; k++) {
        int c = k % grid.perRow, r = k / grid.perRow;
        if (!grid.alt && c >= grid.columns) continue;
        int x = c * grid.xmult + grid.xadd, y = r * grid.ymult + grid.yadd;
        if (x + hw > usableWidth || y + hw > CurrentLBM.height) {
            SetItem("slot " + std::to_string(k), x, y, hw, hw);
            errout("ERROR: Slot " + std::to_string(k) + " of this " + typelist[t] +
                   " grab lies outside the screen!");
        }
    }

    const uint16_t unmaskedLen = datakinds[datakinds[d].plain].graphlen[gmode];
    const uint16_t len = datakinds[d].graphlen[gmode];
    int empty = 0, blank = 0;   // slots marked empty or off the page; tiles of colour 0 alone
    std::vector<int> hidden;    // slots marked empty that hold art
    // An 8x8 set coded whole keeps only its stored tiles, numbered in order:
    // a slot marked empty before art (a tile not of background alone) moves
    // that art's number down.
    const bool closesUp = !cmpt8 && (d == TILE8DATA || d == TILE8MDATA);
    uint32_t stored = 0;        // tiles of the set before this slot
    if (closesUp)
        for (uint32_t i = 0; i < first; i++) stored += Sparse[size_t(d) * totalobjects + i] == 0;
    int markedBefore = -1, closedSlot = -1;
    uint32_t closedTile = 0;
    for (int k = 0; k < n; k++) {
        int16_t c = int16_t(k % grid.perRow), r = int16_t(k / grid.perRow);
        int16_t x = int16_t(c * grid.xmult + grid.xadd), y = int16_t(r * grid.ymult + grid.yadd);
        const bool offPage = !grid.alt && c >= grid.columns;
        int16_t sparse = offPage ? 1 : CheckSparse(x, y);
        if (sparse && !offPage && ArtBesideMark(x, y, hw)) hidden.push_back(k);
        if (sparse && !offPage && markedBefore < 0) markedBefore = k;
        const bool seekArt = !sparse && closesUp && markedBefore >= 0 && closedSlot < 0;
        if (!sparse && !masked) {
            DoGrab(x, y, hw, hw, uint32_t(offset));
            DoBlit(x, y, hw, hw);
            if (munge && size_t(offset) + size_t(hw) * hw <= databuffer.size())
                VL_MungePic(databuffer.data() + offset, uint16_t(hw), uint16_t(hw));
            // Only counted while every slot so far is empty: the warning needs all of them.
            if (empty + blank == k) blank += IsBackground(uint32_t(offset), len);
            if (seekArt && !IsBackground(uint32_t(offset), len)) closedSlot = k, closedTile = stored;
            offset += len;
        } else if (!sparse) {
            DoMGrab(x, y, hw, hw, uint32_t(offset), 0, t);
            if (bits.bits && setbit) {
                // The primitive has set the bit and dropped the mask.
                DoBlit(x, y, hw, hw);
                offset += unmaskedLen;
            } else {
                DoMBlit(x, y, hw, hw, 0, 0);
                if (seekArt && !IsBackground(uint32_t(offset), len, len - unmaskedLen)) closedSlot = k, closedTile = stored;
                offset += len;
            }
        }
        stored += !sparse;
        // Every masked slot takes a bit position, so bit numbers stay tile numbers.
        if (bits.counter) (*bits.counter)++;
        Sparse[size_t(d) * totalobjects + first + k] = uint8_t(sparse);
        empty += sparse != 0;
        CheckBuffer();
    }
    if (n > 0 && empty + blank == n)
        Warn("every one of the " + std::to_string(n) + " slots of this " + typelist[t] + " GRAB is empty (" +
             std::to_string(empty) + " marked empty or off the page, " + std::to_string(blank) +
             " of colour 0 alone): no tile art was found where the grid expects it "
             "(docs/screens.md: Drawing your screens)");
    if (!hidden.empty())
        Warn(SlotList(hidden) + " of this " + typelist[t] + " GRAB " + (hidden.size() == 1 ? "is" : "are") +
             " taken as empty but " + (hidden.size() == 1 ? "holds" : "hold") +
             " art: the top-left 8x8 block reads as the empty-slot mark (" + MarkColours() +
             "), and an empty slot stores nothing; give such a tile another colour there "
             "(docs/screens.md: Tile pages)");
    if (closedSlot >= 0)
        Warn("tile numbers close up: slot " + std::to_string(closedSlot) + " is tile " + std::to_string(closedTile) +
             ", as slot " + std::to_string(markedBefore) + " before it is marked empty: without -T8 a " +
             datakinds[d].word +
             " set keeps only the slots that hold tiles, numbered in order (docs/screens.md: Tile pages); -T8 keeps a "
             "number for every slot");
    CountAndAddData(d, datakinds[d].word);
    Data[d].num = uint16_t(Data[d].num + n);
}

int16_t CheckSparse(int16_t x, int16_t y) {
    const int32_t w = CurrentLBM.width;
    auto at = [](int64_t i) -> uint8_t {
        return (i >= 0 && uint64_t(i) < lbmscreen.size()) ? lbmscreen[size_t(i)] : 0;
    };
    switch (format) {
    case 'C': {
        // Pixel x in colour 3 down the left, four pixels of 3 along the top.
        const int32_t stride = w / 4;
        if (at(int64_t(y) * stride + x / 4) != 0xFF) return 0;
        for (int r = 1; r < 8; r++)
            if (at(int64_t(y + r) * stride + x / 4) != 0xC0) return 0;
        return 1;
    }
    case 'E': {
        // Colour 15 along the top and down the left, colour 0 inside.
        const int32_t stride = w / 8;
        const int64_t plane = int64_t(stride) * CurrentLBM.height;
        for (int p = 0; p < 4; p++) {
            if (at(p * plane + int64_t(y) * stride + x / 8) != 0xFF) return 0;
            for (int r = 1; r < 8; r++)
                if (at(p * plane + int64_t(y + r) * stride + x / 8) != 0x80) return 0;
        }
        return 1;
    }
    case 'V': {
        // Only the low four bits of the mark's pixels count.
        for (int i = 0; i < 8; i++)
            if ((at(int64_t(y) * w + x + i) & 0x0F) != 0x0F) return 0;
        for (int r = 1; r < 8; r++)
            if ((at(int64_t(y + r) * w + x) & 0x0F) != 0x0F) return 0;
        return 1;
    }
    default: return 0;
    }
}

}  // namespace tilmak

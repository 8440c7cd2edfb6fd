// GrabFont: a proportional font from a font page. Each character's width is
// marked by one pixel on the row below it, just right of its last column.
#include <cstdio>
#include <cstring>

#include "core/littleendian.h"
#include "core/location.h"
#include "core/settings.h"
#include "core/state.h"
#include "core/stop.h"
#include "grab/grabbers.h"
#include "grab/grabcore.h"
#include "grab/items.h"
#include "grab/itemscan.h"
#include "grab/primitives.h"
#include "platform/display.h"
#include "platform/presenter.h"
#include "store/databuffer.h"

namespace tilmak {

using grabcore::ScreenByte;

constexpr int32_t FONTHEADER = 770;   // height, 256 offsets, 256 widths
constexpr int MAXFONTS = 9;           // entry i + 1 of the offset table ends font i

uint8_t CharEdgeCheck(int16_t x, int16_t y) {
    // Pixels outside the loaded screen hold no mark.
    if (x < 0 || y < 0 || x >= ScreenPixels() || y >= CurrentLBM.height) return 0;
    size_t row = size_t(y) * size_t(ScreenStride());
    switch (format) {
    case 'C': {
        size_t at = row + size_t(x / 4);
        if (at >= lbmscreen.size()) return 0;
        return uint8_t((lbmscreen[at] >> (6 - 2 * (x % 4))) & 3);
    }
    case 'E': {
        size_t at = row + size_t(x / 8);  // plane 0
        if (at >= lbmscreen.size()) return 0;
        return uint8_t((lbmscreen[at] >> (7 - x % 8)) & 1);
    }
    default: {
        size_t at = row + size_t(x);
        return at < lbmscreen.size() ? lbmscreen[at] : 0;
    }
    }
}

// First marked column of the mark row right of x, or -1.
static int32_t FindMark(int32_t x, int32_t row) {
    if (row < 0 || row >= CurrentLBM.height) return -1;
    for (int32_t p = x + 1; p <= 319 && p < ScreenPixels(); p++)
        if (CharEdgeCheck(int16_t(p), int16_t(row))) return p;
    return -1;
}

// Draws the record just stored at the running display position.
static void ShowChar(const uint8_t* rec, int32_t bpr, int32_t w, int32_t fheight, bool masked) {
    const uint8_t* mask = rec;
    const uint8_t* data = masked ? rec + bpr * fheight : rec;
    const int32_t sw = CurrentLBM.width;
    // Unseen, only the running position moves.
    const bool seen = pc::DisplayWatched();
    auto combine = [&](uint8_t display, int32_t i) -> uint8_t {
        // The stored mask is the complement of the mask screen: complement it again.
        return masked ? uint8_t((display & uint8_t(~mask[i])) | data[i]) : uint8_t(display | data[i]);
    };
    switch (format) {
    case 'C':
        for (int32_t row = 0; seen && row < fheight; row++) {
            int32_t r = globaly + row;
            for (int32_t c = 0; c < bpr; c++) {
                int64_t at = int64_t(r / 2) * (sw / 4) + (r % 2) * 0x2000 + globalx + c;
                if (at < 0 || at >= 0x8000) continue;
                pc::WriteB800(uint32_t(at), combine(pc::ReadB800(uint32_t(at)), row * bpr + c));
            }
        }
        globalx = uint16_t(globalx + bpr);
        if (globalx > 78) goto wrap;
        return;
    case 'E':
        if (seen) pc::OutGraphics(5, 0);
        for (int m = 0; seen && m < 4; m++) {
            pc::OutGraphics(4, uint8_t(m));
            pc::OutSequencer(2, uint8_t(1 << m));
            for (int32_t row = 0; row < fheight; row++) {
                int64_t base = int64_t(sw / 8) * (globaly + row) + globalx;
                for (int32_t c = 0; c < bpr; c++) {
                    int64_t at = base + c;
                    if (at < 0 || at >= 0x10000) continue;
                    pc::WriteA000(uint32_t(at), combine(pc::ReadA000(uint32_t(at)), row * bpr + c));
                }
            }
        }
        globalx = uint16_t(globalx + bpr);
        if (globalx > 38) goto wrap;
        return;
    default:
        for (int32_t row = 0; seen && row < fheight; row++) {
            int64_t base = int64_t(sw) * (globaly + row) + globalx;
            for (int32_t c = 0; c < bpr; c++) {
                int64_t at = base + c;
                if (at < 0 || at >= 0x10000) continue;
                pc::WriteA000(uint32_t(at), combine(pc::ReadA000(uint32_t(at)), row * bpr + c));
            }
        }
        globalx = uint16_t(globalx + w);
        if (globalx > 304) goto wrap;
        return;
    }
wrap:
    globalx = 0;
    globaly = uint16_t(globaly + fheight);
    if (int32_t(globaly) > 200 - fheight) globaly = 0;
}

// The numbers of the GRAB line, checked before anything is grabbed.
static void CheckFontGrab(datakind d, const char* kind, int16_t grabamt, int16_t fheight, int16_t fascii) {
    if (fheight == 0)
        errout("ERROR!: You didn't define the height of your font!\n"
               "Your scriptfile needs to say 'GRAB <amt>,<height>,<asciistart>'");
    if (int16_t(fascii + grabamt) > 256 || fascii < 0) {
        char second[100];
        std::snprintf(second, sizeof second, "       at ASCII %d and grabbing %d chars! TOO MUCH!\n", fascii,
                      grabamt);
        StopKeepingTmpFiles({"ERROR! You can't grab more than 256 chars in a FONT!  You're starting\n", second});
    }
    if (fheight < 0) errout("ERROR!: The height of your font is too big!");
    if (Data[d].num >= MAXFONTS) {
        char msg[80];
        std::snprintf(msg, sizeof msg, "ERROR!: You can't grab more than %d %ss in one run!", MAXFONTS, kind);
        errout(msg);
    }
}

// The chunk's header, written over the first FONTHEADER bytes of the buffer
// once the characters are in: the height, then charoff and cwidths.
static void PutFontHeader(int16_t fheight) {
    Put16LE(&databuffer[0], uint16_t(fheight));
    for (int i = 0; i < 256; i++) {
        Put16LE(&databuffer[size_t(2 + 2 * i)], uint16_t(charoff[i]));
        databuffer[size_t(514 + i)] = uint8_t(cwidths[i]);
    }
}

// Appends the record of the character at x, y (its mask block first for a
// FONTM) and shows it.
static void StoreChar(int32_t x, int32_t y, int32_t width, int16_t fheight, bool masked) {
    const int32_t ppb = PixelsPerByte(format);
    const int32_t bpr = (width + ppb - 1) / ppb, first = x / ppb;
    const int32_t stride = ScreenStride();
    CheckRoom(bpr * fheight * (masked ? 2 : 1));
    const int32_t record = offset;
    // The rows lie above the mark row, which is inside the screen; read
    // as the grab primitives read, so neither buffer is ever passed.
    if (masked) {
        for (int32_t r = y; r < y + fheight; r++)
            for (int32_t c = 0; c < bpr; c++) {
                const uint8_t m = ScreenByte(maskscreen, int64_t(r) * stride + first + c, 0xFF);
                databuffer[size_t(offset++)] = uint8_t(~m);
            }
        CheckBuffer();
    }
    for (int32_t r = y; r < y + fheight; r++)
        for (int32_t c = 0; c < bpr; c++)
            databuffer[size_t(offset++)] = ScreenByte(lbmscreen, int64_t(r) * stride + first + c, 0);
    if (!noshow && !SkipToStart) ShowChar(&databuffer[size_t(record)], bpr, width, fheight, masked);
}

void GrabFont(grabtype gtype) {
    const bool masked = gtype == FONTMTYPE;
    const datakind d = newtype[gtype];
    int32_t* table = masked ? FontMOffs : FontOffs;
    const char* kind = datakinds[d].word;

    std::memset(charoff, 0, sizeof charoff);
    std::memset(cwidths, 0, sizeof cwidths);

    const GrabLine g = ScanGrabLine(ScriptLine(), FONTGRAB);
    const int16_t grabamt = g.number[0], fheight = g.number[1], fascii = g.number[2];

    CheckFontGrab(d, kind, grabamt, fheight, fascii);
    const int16_t last = int16_t(fascii + grabamt);
    CheckScreens(kind, masked);

    int32_t x = 16, y = 16;
    offset = FONTHEADER;
    CheckRoom(0);
    globalx = globaly = 0;

    for (int16_t loop1 = fascii; loop1 < last; loop1++) {
        int32_t mark;
        while ((mark = FindMark(x, y + fheight)) < 0) {
            // No mark right of x: the next text row starts at the mark row rounded up to 8.
            x = 16;
            y = (y + fheight + 7) & ~7;
            if (y > 200) {
                char first[100], second[100];
                std::snprintf(first, sizeof first, "ERROR!  You specified %d FONT CHARS to grab, but I could\n",
                              grabamt);
                std::snprintf(second, sizeof second, "        only find %d!\n", loop1 - fascii);
                StopKeepingTmpFiles({first, second});
            }
        }
        const int32_t width = mark - x;
        if (width > 127) {
            SetItem("character " + std::to_string(loop1), x, y, width, fheight);
            char msg[100];
            std::snprintf(msg, sizeof msg, "ERROR!: FONT char %d is %d pixels wide; 127 is the most!", loop1,
                          int(width));
            errout(msg);
        }
        cwidths[loop1] = int8_t(width);
        charoff[loop1] = int16_t(offset);
        StoreChar(x, y, width, fheight, masked);
        x = (x + width + 7) & ~7;
        CheckBuffer();
    }

    PutFontHeader(fheight);

    const uint16_t n = Data[d].num;
    table[n] = Data[d].offset;
    table[n + 1] = Data[d].offset + offset;
    Data[d].offset += offset;
    Data[d].num++;
    CountAndAddData(d, kind);
}

}  // namespace tilmak

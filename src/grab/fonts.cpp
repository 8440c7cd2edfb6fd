// GrabFont: a proportional font from a font page. Each character's width is
// marked by one pixel on the row below it, just right of its last column.
#include <cstdio>
#include <cstring>

#include "core/location.h"
#include "core/settings.h"
#include "core/state.h"
#include "core/stop.h"
#include "grab/grabbers.h"
#include "grab/grabcore.h"
#include "grab/items.h"
#include "grab/itemscan.h"
#include "grab/primitives.h"
#include "huffman/huffman.h"
#include "platform/display.h"
#include "store/databuffer.h"

namespace tilmak {

using grabcore::ScreenByte;

static const char DIGITS[] = "0123456789";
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
    auto combine = [&](uint8_t display, int32_t i) -> uint8_t {
        // The stored mask is the complement of the mask screen: complement it again.
        return masked ? uint8_t((display & uint8_t(~mask[i])) | data[i]) : uint8_t(display | data[i]);
    };
    switch (format) {
    case 'C':
        for (int32_t row = 0; row < fheight; row++) {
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
        pc::OutGraphics(5, 0);
        for (int m = 0; m < 4; m++) {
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
        for (int32_t row = 0; row < fheight; row++) {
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

void GrabFont(grabtype gtype) {
    const bool masked = gtype == FONTMTYPE;
    const int d = masked ? 1 : 0;
    int32_t* table = masked ? FontMOffs : FontOffs;
    const char* kind = masked ? "FONTM" : "FONT";

    std::memset(charoff, 0, sizeof charoff);
    std::memset(cwidths, 0, sizeof cwidths);

    // The search for each number starts where the one before it was read, so
    // a minus sign before the second or third number is passed over.
    const std::string line = ScriptLine();
    const int16_t grabamt = int16_t(ReadLong(line, 5));
    size_t at = FindAny(line, 5, ", ");
    at = FindAny(line, at, DIGITS);
    const int16_t fheight = int16_t(ReadLong(line, at));
    at = FindAny(line, at, ", ");
    at = FindAny(line, at, DIGITS);
    const int16_t fascii = int16_t(ReadLong(line, at));

    if (fheight == 0)
        errout("ERROR!: You didn't define the height of your font!\n"
               "Your scriptfile needs to say 'GRAB <amt>,<height>,<asciistart>'");
    const int16_t last = int16_t(fascii + grabamt);
    if (last > 256 || fascii < 0) {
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
    CheckScreens(kind, masked);

    int32_t x = 16, y = 16;
    offset = FONTHEADER;
    CheckRoom(0);
    globalx = globaly = 0;
    const int32_t stride = ScreenStride();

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

        int32_t bpr, first;
        switch (format) {
        case 'C': bpr = (width + 3) / 4; first = x / 4; break;
        case 'E': bpr = (width + 7) / 8; first = x / 8; break;
        default: bpr = width; first = x; break;
        }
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

        x = (x + width + 7) & ~7;
        if (!noshow && !SkipToStart) ShowChar(&databuffer[size_t(record)], bpr, width, fheight, masked);
        CheckBuffer();
    }

    databuffer[0] = uint8_t(fheight & 0xFF);
    databuffer[1] = uint8_t((fheight >> 8) & 0xFF);
    for (int i = 0; i < 256; i++) {
        databuffer[size_t(2 + 2 * i)] = uint8_t(charoff[i] & 0xFF);
        databuffer[size_t(3 + 2 * i)] = uint8_t((charoff[i] >> 8) & 0xFF);
        databuffer[size_t(514 + i)] = uint8_t(cwidths[i]);
    }
    CountBytes(databuffer.data(), uint32_t(offset));

    const uint16_t n = Data[d].num;
    table[n] = Data[d].offset;
    table[n + 1] = Data[d].offset + offset;
    Data[d].offset += offset;
    Data[d].num++;
    AddDataToFile(kind);
}

}  // namespace tilmak

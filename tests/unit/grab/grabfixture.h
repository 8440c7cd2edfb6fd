// Screens built in memory from colour numbers, the grab buffer filled with a
// marker byte, the display in the adapter's mode, in a fresh working folder.
#pragma once
#include <gtest/gtest.h>

#include "support/stops.h"
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/stop.h"
#include "core/state.h"
#include "core/settings.h"
#include "grab/grabbers.h"
#include "grab/primitives.h"
#include "huffman/huffman.h"
#include "platform/display.h"
#include "screen/lbmload.h"
#include "core/tmpfiles.h"
#include "store/databuffer.h"
#include "support/display_watcher.h"
#include "support/fresh_program.h"
#include "support/start_tables.h"

namespace tilmak::grabtest {

constexpr uint8_t UNTOUCHED = 0xEE;  // grab buffer fill: bytes no grab wrote

using Stop = test::Stopped;

// Runs f and catches a stop, with what it printed.
template <class F>
Stop Stopped(F&& f) {
    return test::CatchStop(f);
}

class GrabTest : public test::FreshProgram {
protected:
    test::DisplayWatcher watcher;  // the tests look at what is drawn
    int W = 320, H = 200;
    std::vector<uint8_t> px, mpx;  // colour numbers of the screen and of the mask screen

    void SetUp() override {
        FreshProgram::SetUp();
        test::TakeStartTables();
        std::fill(databuffer.begin(), databuffer.end(), UNTOUCHED);
        std::fill(Sparse.begin(), Sparse.end(), UNTOUCHED);
        type = TILE16TYPE;
        Screen('E');
    }

    static int Planes(char fmt) { return fmt == 'E' ? 4 : 1; }
    static int PixelsPerByte(char fmt) { return fmt == 'C' ? 4 : fmt == 'E' ? 8 : 1; }

    // A blank screen of the adapter (and a blank mask), display in its mode.
    void Screen(char fmt, int w = 320, int h = 200) {
        format = fmt;
        gmode = fmt == 'C' ? CGA : fmt == 'E' ? EGA : VGA;
        W = w;
        H = h;
        px.assign(size_t(w) * h, 0);
        mpx.assign(size_t(w) * h, 0);
        pc::SetBiosMode(fmt == 'C' ? 0x04 : fmt == 'E' ? 0x0D : 0x13);
        globalx = globaly = globalmaxh = 0;  // as LOAD leaves it
        // A fresh page: nothing grabbed before it.
        offset = 0;
        for (const KindStruct& k : datakinds) std::remove(k.tmpname);
        Build();
    }

    // Converts px and mpx into lbmscreen and maskscreen.
    void Build(bool withMask = true) {
        CurrentLBM = LBMtype{int16_t(W), int16_t(H), int16_t(format == 'C' ? 2 : format == 'E' ? 4 : 8)};
        lbmscreen = Convert(px);
        if (withMask)
            maskscreen = Convert(mpx);
        else
            maskscreen.clear();
        // As LOAD records them: the files the screens came from.
        screenfile = ScreenFile{CurrentLBM, "SCREEN.LBM"};
        maskfile = withMask ? ScreenFile{CurrentLBM, "SCREENM.LBM"} : ScreenFile{};
    }

    // The byte of plane p holding pixels xb*ppb.. of row y, packed from colours.
    uint8_t Packed(const std::vector<uint8_t>& pix, int p, int y, int xb) const {
        uint8_t b = 0;
        if (y < 0 || y >= H) return 0;
        switch (format) {
        case 'C':
            for (int i = 0; i < 4; i++) b = uint8_t(b | ((pix[size_t(y) * W + xb * 4 + i] & 3) << (6 - 2 * i)));
            return b;
        case 'E':
            for (int i = 0; i < 8; i++)
                if ((pix[size_t(y) * W + xb * 8 + i] >> p) & 1) b = uint8_t(b | (0x80 >> i));
            return b;
        default: return pix[size_t(y) * W + xb];
        }
    }

    std::vector<uint8_t> Convert(const std::vector<uint8_t>& pix) const {
        std::vector<uint8_t> out;
        int bw = W / PixelsPerByte(format);
        for (int p = 0; p < Planes(format); p++)
            for (int y = 0; y < H; y++)
                for (int xb = 0; xb < bw; xb++) out.push_back(Packed(pix, p, y, xb));
        return out;
    }

    // The item the layout defines for the rectangle (x, w in byte columns).
    std::vector<uint8_t> Unmasked(int xb, int y, int wb, int h) const {
        std::vector<uint8_t> v;
        for (int p = 0; p < Planes(format); p++)
            for (int r = 0; r < h; r++)
                for (int c = 0; c < wb; c++) v.push_back(Packed(px, p, y + r, xb + c));
        return v;
    }

    uint8_t MaskByte(int y, int xb) const {
        uint8_t m = Packed(mpx, 0, y, xb);
        return format == 'V' ? (m ? 0xFF : 0x00) : m;
    }

    std::vector<uint8_t> Masked(int xb, int y, int wb, int h) const {
        std::vector<uint8_t> v;
        for (int r = 0; r < h; r++)
            for (int c = 0; c < wb; c++) v.push_back(MaskByte(y + r, xb + c));
        for (int p = 0; p < Planes(format); p++)
            for (int r = 0; r < h; r++)
                for (int c = 0; c < wb; c++)
                    v.push_back(uint8_t(Packed(px, p, y + r, xb + c) & ~MaskByte(y + r, xb + c)));
        return v;
    }

    void Fill(std::vector<uint8_t>& pix, int x, int y, int w, int h, uint8_t colour) {
        for (int r = y; r < y + h; r++)
            for (int c = x; c < x + w; c++) pix[size_t(r) * W + c] = colour;
    }

    // A colour pattern that differs from pixel to pixel.
    void Pattern(std::vector<uint8_t>& pix, int colours) {
        for (int y = 0; y < H; y++)
            for (int x = 0; x < W; x++) pix[size_t(y) * W + x] = uint8_t((x * 7 + y * 13 + x * y) % colours);
    }

    // The sparse corner mark of a slot: a line along the top, one down the left.
    void Mark(int x, int y, uint8_t colour) {
        Fill(px, x, y, 8, 8, 0);
        Fill(px, x, y, 8, 1, colour);
        Fill(px, x, y, 1, 8, colour);
    }

    static std::vector<uint8_t> Buffer(size_t from, size_t n) {
        return std::vector<uint8_t>(databuffer.begin() + long(from), databuffer.begin() + long(from + n));
    }

    // Bytes grabbed for a data index so far: the temporary file (once the
    // store writes it) followed by what is still in the grab buffer.
    static std::vector<uint8_t> Grabbed(int d) {
        std::vector<uint8_t> all;
        std::ifstream in(datakinds[d].tmpname, std::ios::binary);
        if (in) all.assign(std::istreambuf_iterator<char>(in), {});
        all.insert(all.end(), databuffer.begin(), databuffer.begin() + offset);
        return all;
    }

    static void Line(const char* text) {
        std::memset(string, 0, sizeof string);
        std::snprintf(string, sizeof string, "%s", text);
    }

    // Display byte of plane p (EGA), or of B800h / A000h.
    static uint8_t CgaDisplay(int xb, int y) { return pc::segB800[(y / 2) * 80 + (y % 2) * 0x2000 + xb]; }
    static uint8_t EgaDisplay(int p, int xb, int y) { return pc::planes[p][y * 40 + xb]; }
    static uint8_t VgaDisplay(int x, int y) { return pc::vgaLinear[y * 320 + x]; }
};

}  // namespace tilmak::grabtest

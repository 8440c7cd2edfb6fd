// A grab set up in memory: a converted screen of the chosen adapter, the
// grab buffer and the tables, in a fresh working folder.
#pragma once
#include <gtest/gtest.h>

#include "support/stops.h"
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "core/stop.h"
#include "core/state.h"
#include "core/settings.h"
#include "grab/grabbers.h"
#include "grab/items.h"
#include "grab/primitives.h"
#include "huffman/huffman.h"
#include "platform/display.h"
#include "platform/speaker.h"
#include "screen/lbmload.h"
#include "store/databuffer.h"
#include "support/display_watcher.h"
#include "support/fresh_program.h"
#include "support/start_tables.h"

namespace tilmak::testing_items {

using Stop = test::Stopped;

class ItemTest : public test::FreshProgram {
protected:
    test::DisplayWatcher watcher;  // the tests look at what is drawn
    void SetUp() override {
        FreshProgram::SetUp();
        test::TakeStartTables();
        Screen('E');
    }

    // A blank converted screen (and mask screen when masked) for an adapter.
    void Screen(char fmt, int16_t w = 320, int16_t h = 200, bool masked = false) {
        format = fmt;
        gmode = fmt == 'C' ? CGA : fmt == 'E' ? EGA : VGA;
        CurrentLBM = LBMtype{w, h, int16_t(fmt == 'C' ? 2 : fmt == 'E' ? 4 : 8)};
        size_t bytes = fmt == 'C' ? size_t(w / 4) * h : fmt == 'E' ? size_t(w / 8) * h * 4 : size_t(w) * h;
        lbmscreen.assign(bytes, 0);
        if (masked)
            maskscreen.assign(bytes, 0);
        else
            maskscreen.clear();
        // As LOAD records them: the files the screens came from.
        screenfile = ScreenFile{CurrentLBM, "SCREEN.LBM"};
        maskfile = masked ? ScreenFile{CurrentLBM, "SCREENM.LBM"} : ScreenFile{};
        pc::SetBiosMode(fmt == 'C' ? 0x04 : fmt == 'E' ? 0x0D : 0x13);
    }

    // Sets pixel (x, y) of a converted screen to a colour, in the adapter's layout.
    static void Pixel(std::vector<uint8_t>& scr, int x, int y, int colour) {
        const int w = CurrentLBM.width, h = CurrentLBM.height;
        switch (format) {
        case 'C': {
            uint8_t& b = scr[size_t(y * (w / 4) + x / 4)];
            int sh = 6 - 2 * (x % 4);
            b = uint8_t((b & ~(3 << sh)) | ((colour & 3) << sh));
            break;
        }
        case 'E':
            for (int p = 0; p < 4; p++) {
                uint8_t& b = scr[size_t(p * (w / 8) * h + y * (w / 8) + x / 8)];
                uint8_t bitmask = uint8_t(0x80 >> (x % 8));
                b = (colour >> p) & 1 ? uint8_t(b | bitmask) : uint8_t(b & ~bitmask);
            }
            break;
        default:
            scr[size_t(y * w + x)] = uint8_t(colour);
            break;
        }
    }

    static void Line(const char* text) {
        std::memset(string, 0, sizeof string);
        std::snprintf(string, sizeof string, "%s", text);
    }

    template <class F>
    static Stop Run(F&& f) {
        return test::CatchStop(f);
    }

    // The kind's data as it stands: the temporary file when the store has
    // written it, else what is still in the grab buffer.
    static std::vector<uint8_t> Stored(const char* tmpfile, int32_t from, int32_t to) {
        std::ifstream in(tmpfile, std::ios::binary);
        std::vector<uint8_t> all;
        if (in)
            all.assign(std::istreambuf_iterator<char>(in), {});
        else
            all.assign(databuffer.begin(), databuffer.begin() + to);
        if (int32_t(all.size()) < to) return {};
        return std::vector<uint8_t>(all.begin() + from, all.begin() + to);
    }

    static int16_t Word(const std::vector<uint8_t>& v, size_t at) {
        return int16_t(v[at] | (v[at + 1] << 8));
    }
};

}  // namespace tilmak::testing_items

// Shared by the screen tests: a fresh folder per test, the program's start-up
// state, and loading that returns the converted screen or the fatal message.
#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "core/stop.h"
#include "core/settings.h"
#include "platform/display.h"
#include "core/state.h"
#include "screen/lbmload.h"
#include "support/ilbm_writer.h"
#include "support/fresh_program.h"

namespace screentest {

namespace fs = std::filesystem;
using namespace tilmak;
using namespace tilmak::test;

class ScreenTest : public FreshProgram {
protected:
    struct Result {
        bool ok = false;
        std::vector<uint8_t> screen;
        std::string message;   // what the fatal stop printed
        std::string name;      // the name buffer afterwards
    };

    Result Load(const std::string& name) {
        Result r;
        char buf[64] = {};
        std::strncpy(buf, name.c_str(), 63);
        testing::internal::CaptureStdout();
        try {
            r.screen = LoadLBM(buf, &CurrentLBM);
            r.ok = true;
        } catch (const ProgramExit& e) {
            EXPECT_EQ(e.status, 1);
        }
        r.message = testing::internal::GetCapturedStdout();
        r.name = buf;
        return r;
    }

    // Writes the file and loads it; the screen must convert.
    std::vector<uint8_t> Convert(const std::vector<uint8_t>& file, const char* name = "SCREEN.LBM") {
        WriteFile(name, file);
        Result r = Load(name);
        EXPECT_TRUE(r.ok) << r.message;
        return r.screen;
    }

    // Writes the file and loads it; the load must stop.
    std::string Refuse(const std::vector<uint8_t>& file, const char* name = "SCREEN.LBM") {
        WriteFile(name, file);
        Result r = Load(name);
        EXPECT_FALSE(r.ok) << "converted a file that should stop";
        return r.message;
    }
};

// The converted screen of a picture, built straight from the layouts.
inline std::vector<uint8_t> Expected(const Picture& pic, int planes) {
    int w = pic.width, h = pic.height;
    std::vector<uint8_t> out(size_t(w / 8) * size_t(h) * size_t(planes), 0);
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) {
            uint8_t c = pic.pixels[size_t(y * w + x)];
            if (planes == 2) {
                out[size_t(y * (w / 4) + x / 4)] |= uint8_t((c & 3) << (6 - 2 * (x % 4)));
            } else if (planes == 4) {
                for (int p = 0; p < 4; p++)
                    if ((c >> p) & 1)
                        out[size_t(p) * size_t(w / 8 * h) + size_t(y * (w / 8) + x / 8)] |= uint8_t(0x80 >> (x % 8));
            } else {
                out[size_t(y * w + x)] = c;
            }
        }
    return out;
}

// The picture with colour-0 columns added to the next multiple of 8, as the
// reader holds a screen of any width.
inline Picture PaddedTo8(const Picture& pic) {
    Picture p = MakePicture((pic.width + 7) / 8 * 8, pic.height);
    for (int y = 0; y < pic.height; y++)
        for (int x = 0; x < pic.width; x++)
            p.pixels[size_t(y * p.width + x)] = pic.pixels[size_t(y * pic.width + x)];
    return p;
}

// A picture whose colours change often, with runs for the coder to find.
inline Picture Pattern(int w, int h, int planes, unsigned seed = 1) {
    Picture p = MakePicture(w, h);
    uint32_t s = seed;
    int n = 1 << planes;
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) {
            s = s * 1103515245u + 12345u;
            int c = (x / 12 + y / 3) % n;
            if ((s >> 16) % 5 == 0) c = int((s >> 8) % unsigned(n));
            p.pixels[size_t(y * w + x)] = uint8_t(c);
        }
    return p;
}

}  // namespace screentest

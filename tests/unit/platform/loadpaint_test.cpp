// What LOAD paints before a screen is grabbed, and the colours of mode 13h.
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/display.h"

using namespace tilmak::pc;

namespace {

// Checks what a screen's first paint leaves in the emulated adapters, and the colour table that a
// mode set loads. A test calls ResetDisplay, sets a BIOS mode, writes known bytes or registers,
// runs the painter and then reads the shared memory arrays, registers and DAC directly. The mode
// has to be set before the paint, since the letter passed to the painter must match the memory in
// use. Marker bytes just outside the painted area show where each paint stops.
TEST(LoadDisplay, ClearGraphicsBlanksTheAdaptersMemory) {
    ResetDisplay();
    SetBiosMode(0x04);
    FillB800(0, 0x77, 0x8000);
    ClearGraphics('C');
    EXPECT_TRUE(std::all_of(segB800, segB800 + 16384, [](uint8_t b) { return b == 0; }));
    EXPECT_EQ(segB800[16384], 0x77);

    SetBiosMode(0x0D);
    OutSequencer(2, 0x0F);
    FillA000(0, 0x77, 9000);
    OutSequencer(2, 0x02);  // a map mask left behind by an earlier blit
    // Register 5 of the graphics controller holds the write mode. With mode 3 and map mask 0x02
    // still set, plain zero bytes would not clear all four planes, so the clear has to put back
    // mode 0 and mask 0x0F.
    OutGraphics(5, 3);
    ClearGraphics('E');
    EXPECT_EQ(gcMode, 0);
    EXPECT_EQ(seqMapMask, 0x0F);
    for (int p = 0; p < 4; p++) {
        EXPECT_TRUE(std::all_of(planes[p], planes[p] + 8000, [](uint8_t b) { return b == 0; })) << p;
        EXPECT_EQ(planes[p][8000], 0x77) << p;
    }

    SetBiosMode(0x13);
    FillA000(0, 0x77, 0x10000);
    ClearGraphics('V');
    EXPECT_TRUE(std::all_of(vgaLinear, vgaLinear + 64000, [](uint8_t b) { return b == 0; }));
    EXPECT_EQ(vgaLinear[64000], 0x77);
}

TEST(LoadDisplay, MaskBackgroundPerAdapter) {
    ResetDisplay();
    SetBiosMode(0x04);
    EXPECT_EQ(PaintMaskBackground('C', 1234), 0);
    EXPECT_TRUE(std::all_of(segB800, segB800 + 16384, [](uint8_t b) { return b == 0xAA; }));

    struct Ega {
        uint16_t r;
        int16_t colour;
    };
    // The expected colours fit 1 + r * 15 / 32768: 16384 gives 1 + 7 = 8 and 32767 gives 1 + 14 =
    // 15. Colour 0 cannot come out, so the background differs from a cleared screen.
    for (Ega k : {Ega{0, 1}, Ega{16384, 8}, Ega{32767, 15}}) {
        SetBiosMode(0x0D);
        planes[1][5] = 0x3C;  // a plane outside the map mask keeps what it held
        int16_t c = PaintMaskBackground('E', k.r);
        EXPECT_EQ(c, k.colour) << k.r;
        EXPECT_EQ(seqMapMask, k.colour);
        for (int p = 0; p < 4; p++) {
            uint8_t want = (k.colour >> p) & 1 ? 0xFF : (p == 1 ? 0x3C : 0);
            EXPECT_EQ(planes[p][5], want) << "r " << k.r << " plane " << p;
            EXPECT_EQ(planes[p][7999], (k.colour >> p) & 1 ? 0xFF : 0);
            EXPECT_EQ(planes[p][8000], 0);
        }
    }

    struct Vga {
        uint16_t r;
        int16_t first;
    };
    // The first colour is 16 * (1 + r * 13 / 32768), so r 10000 gives 16 * 4 = 64. The highest
    // start is 208, whose 16 bands end at colour 223. A band is 12 lines of 320 bytes, or 3840
    // bytes.
    for (Vga k : {Vga{0, 16}, Vga{32767, 208}, Vga{10000, 16 * (1 + 130000 / 32768)}}) {
        SetBiosMode(0x13);
        FillA000(0, 0x01, 64000);
        EXPECT_EQ(PaintMaskBackground('V', k.r), k.first);
        for (int band = 0; band < 16; band++) {
            EXPECT_EQ(vgaLinear[band * 3840], k.first + band);
            EXPECT_EQ(vgaLinear[band * 3840 + 3839], k.first + band);
        }
        EXPECT_EQ(vgaLinear[192 * 320], 0x01);  // the last 8 lines are left alone
        EXPECT_EQ(vgaLinear[63999], 0x01);
    }
}

TEST(LoadDisplay, Mode13hLoadsTheBiosColours) {
    ResetDisplay();
    const uint8_t red[3] = {63, 0, 0};
    SetBiosMode(0x13);
    // Entry 40 is this red by default, but entry 41 has green 16, so entry 41 is the one that
    // shows the second mode set reloading the table.
    LoadDAC(40, 1, red);
    LoadDAC(41, 1, red);
    SetBiosMode(0x13);
    struct Entry {
        int index;
        uint8_t r, g, b;
    };
    const Entry entries[] = {{0, 0, 0, 0},      {6, 42, 21, 0},     {15, 63, 63, 63},  {16, 0, 0, 0},
                             {23, 24, 24, 24},  {31, 63, 63, 63},   {32, 0, 0, 63},    {36, 63, 0, 63},
                             {40, 63, 0, 0},    {41, 63, 16, 0},    {48, 0, 63, 0},    {56, 31, 31, 63},
                             {104, 0, 0, 28},   {176, 0, 0, 16},    {247, 11, 12, 16}, {248, 0, 0, 0},
                             {255, 0, 0, 0}};
    for (const Entry& e : entries) {
        EXPECT_EQ(dac[e.index][0], e.r) << e.index;
        EXPECT_EQ(dac[e.index][1], e.g) << e.index;
        EXPECT_EQ(dac[e.index][2], e.b) << e.index;
    }
    WriteA000(0, 40);
    EXPECT_EQ(DisplayToRGB()[0], 0xFF0000u);
    // A screen's palette does not outlive the next mode set.
    LoadDAC(0, 1, red);
    SetBiosMode(0x03);
    EXPECT_EQ(dac[0][0], 0);
}

}  // namespace

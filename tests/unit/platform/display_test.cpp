/*
 * Drives the display model through its register and memory writes, then checks the planes, the
 * read-back and the RGB picture; each test resets the shared display state first.
 */
#include <gtest/gtest.h>

#include "platform/display.h"

using namespace tilmak::pc;

TEST(Display, EgaWritesGoThroughMapMaskAndReadsThroughReadMap) {
    ResetDisplay();
    SetBiosMode(0x0D);
    OutSequencer(2, 0x05);  // planes 0 and 2
    WriteA000(10, 0xA5);
    EXPECT_EQ(planes[0][10], 0xA5);
    EXPECT_EQ(planes[1][10], 0x00);
    EXPECT_EQ(planes[2][10], 0xA5);
    OutGraphics(4, 2);
    EXPECT_EQ(ReadA000(10), 0xA5);
    OutGraphics(4, 1);
    EXPECT_EQ(ReadA000(10), 0x00);
}

TEST(Display, ModeSetClearsAndRgbFollowsTheMode) {
    ResetDisplay();
    SetBiosMode(0x04);
    // Odd CGA rows start at 0x2000, and the top two bits of a byte are its leftmost pixel.
    WriteB800(0x2000, 0x40);  // row 1, pixel 0: colour 1
    auto px = DisplayToRGB();
    ASSERT_EQ(px.size(), 320u * 200u);
    EXPECT_EQ(px[320], cgaPalette[1]);
    EXPECT_EQ(px[0], cgaPalette[0]);
    SetBiosMode(0x13);
    const uint8_t red[3] = {63, 0, 0};
    LoadDAC(7, 1, red);
    WriteA000(321, 7);
    px = DisplayToRGB();
    // The DAC's 63 is full intensity and becomes 0xFF.
    EXPECT_EQ(px[321], 0xFF0000u);
    SetBiosMode(0x03);
    EXPECT_TRUE(DisplayToRGB().empty());
    EXPECT_EQ(segB800[0], ' ');
    EXPECT_EQ(segB800[1], 0x07);
}

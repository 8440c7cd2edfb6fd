// Screens written by netpbm's ppmtoilbm, so the reader is not checked only
// against the writer of our own tests.
#include <cstdio>

#include "screen_fixture.h"

namespace screentest {
namespace {

using NetpbmTest = ScreenTest;

void WritePPM(const std::string& name, int w, int h, const std::vector<uint8_t>& rgb) {
    std::string head = "P6\n" + std::to_string(w) + " " + std::to_string(h) + "\n255\n";
    std::vector<uint8_t> bytes(head.begin(), head.end());
    bytes.insert(bytes.end(), rgb.begin(), rgb.end());
    WriteFile(name, bytes);
}

// Colour i of the map: distinct for every i, so ppmtoilbm keeps the numbers.
void Colour(int i, uint8_t* rgb) {
    rgb[0] = uint8_t(i);
    rgb[1] = uint8_t(255 - i);
    rgb[2] = uint8_t(i * 37);
}

TEST_F(NetpbmTest, PpmtoilbmScreens) {
    struct Case {
        int width, height, planes;
    } cases[] = {{320, 200, 2}, {320, 200, 4}, {640, 350, 4}, {320, 200, 8}, {328, 9, 2}, {328, 9, 4}, {328, 9, 8},
                 // Widths of no whole byte, read padded with colour 0.
                 {380, 9, 2}, {380, 9, 4}, {380, 9, 8}, {17, 3, 4}};
    for (const Case& c : cases)
        for (bool compress : {false, true}) {
            SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " planes " << c.planes << " compress "
                                            << compress);
            int n = 1 << c.planes;
            // The colour map fixes the colour numbers and, by its size, the planes.
            std::vector<uint8_t> map(size_t(n) * 3);
            for (int i = 0; i < n; i++) Colour(i, &map[size_t(i) * 3]);
            WritePPM("map.ppm", n, 1, map);

            Picture pic = Pattern(c.width, c.height, c.planes, unsigned(c.planes * 11 + c.width));
            std::vector<uint8_t> rgb(pic.pixels.size() * 3);
            for (size_t i = 0; i < pic.pixels.size(); i++) Colour(pic.pixels[i], &rgb[i * 3]);
            WritePPM("pic.ppm", c.width, c.height, rgb);

            std::string cmd = std::string("ppmtoilbm -quiet -maxplanes 8 -map map.ppm ") + (compress ? "-compress" : "-nocompress") +
                              " pic.ppm > PIC.LBM";
            ASSERT_EQ(std::system(cmd.c_str()), 0) << "ppmtoilbm (netpbm) is needed: " << cmd;

            auto file = ReadFile("PIC.LBM");
            ASSERT_GT(file.size(), 30u);
            EXPECT_EQ(file[30], compress ? 1 : 0);   // the header's compression byte

            Result r = Load("pic");
            ASSERT_TRUE(r.ok) << r.message;
            EXPECT_EQ(CurrentLBM.planes, c.planes);
            EXPECT_EQ(r.screen, Expected(PaddedTo8(pic), c.planes));
            EXPECT_EQ(CurrentLBM.width, (c.width + 7) / 8 * 8);
            if (c.planes == 8) {
                uint8_t col[3];
                Colour(200, col);
                EXPECT_EQ(pc::dac[200][1], col[1] >> 2);
            }
        }
}

// ppmtoilbm -ham8 says HAM in its CAMG chunk, before the CMAP.
TEST_F(NetpbmTest, PpmtoilbmHamIsRefused) {
    std::vector<uint8_t> rgb(size_t(32) * 4 * 3);
    for (size_t i = 0; i < rgb.size(); i++) rgb[i] = uint8_t(i * 7);
    WritePPM("pic.ppm", 32, 4, rgb);
    ASSERT_EQ(std::system("ppmtoilbm -quiet -ham8 pic.ppm > PIC.LBM"), 0) << "ppmtoilbm (netpbm) is needed";
    Result r = Load("pic");
    EXPECT_FALSE(r.ok);
    EXPECT_NE(r.message.find("The ILBM screen 'PIC.LBM' is in HAM mode!"), std::string::npos) << r.message;
}

}  // namespace
}  // namespace screentest

// Screens that do not come from the fixture writer: ppmtoilbm files with the
// chunks and header fields DeluxePaint-like writers add, and files whose every
// byte is spelled out here.
#include <cstdio>
#include <optional>

#include "screen_fixture.h"

namespace screentest {
namespace {

using IndependentTest = ScreenTest;

void WritePPM(const std::string& name, int w, int h, const std::vector<uint8_t>& rgb) {
    std::string head = "P6\n" + std::to_string(w) + " " + std::to_string(h) + "\n255\n";
    std::vector<uint8_t> bytes(head.begin(), head.end());
    bytes.insert(bytes.end(), rgb.begin(), rgb.end());
    WriteFile(name, bytes);
}

// The data of the first chunk with the identifier id; nullopt when none.
std::optional<std::vector<uint8_t>> ChunkData(const std::vector<uint8_t>& file, const char* id) {
    for (size_t i = 12; i + 8 <= file.size();) {
        uint32_t n = uint32_t(file[i + 4]) << 24 | uint32_t(file[i + 5]) << 16 | uint32_t(file[i + 6]) << 8 | file[i + 7];
        if (std::memcmp(&file[i], id, 4) == 0 && i + 8 + n <= file.size())
            return std::vector<uint8_t>(file.begin() + long(i + 8), file.begin() + long(i + 8 + n));
        i += 8 + n + (n & 1);
    }
    return std::nullopt;
}

// Three colours: ppmtoilbm writes a 9-byte CMAP (odd, with its pad byte), and
// -hires -lace put a CAMG chunk between BMHD and CMAP.
TEST_F(IndependentTest, PpmtoilbmCamgAndOddCmap) {
    const uint8_t colours[3][3] = {{0xFF, 0x00, 0x00}, {0x00, 0x80, 0x00}, {0x03, 0x03, 0xFC}};
    const int w = 320, h = 12;
    std::vector<int> which(size_t(w * h));
    std::vector<uint8_t> rgb;
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) {
            int c = (x / 5 + y + (x * y) % 7) % 3;
            which[size_t(y * w + x)] = c;
            rgb.insert(rgb.end(), colours[c], colours[c] + 3);
        }
    WritePPM("pic.ppm", w, h, rgb);
    for (int planes : {2, 4, 8})
        for (bool compress : {false, true}) {
            SCOPED_TRACE(testing::Message() << planes << " planes, compress " << compress);
            std::string cmd = "ppmtoilbm -quiet -hires -lace -fixplanes " + std::to_string(planes) +
                              (compress ? " -compress" : " -nocompress") + " pic.ppm > PIC.LBM";
            ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
            auto file = ReadFile("PIC.LBM");
            ASSERT_TRUE(ChunkData(file, "CAMG"));
            auto cmap = ChunkData(file, "CMAP").value_or(std::vector<uint8_t>{});
            ASSERT_EQ(cmap.size(), 9u);

            // The colour numbers are the writer's: each pixel's place in its map.
            Picture pic = MakePicture(w, h);
            for (size_t i = 0; i < which.size(); i++) {
                int n = -1;
                for (int k = 0; k < 3; k++)
                    if (std::memcmp(&cmap[size_t(k) * 3], colours[which[i]], 3) == 0) n = k;
                ASSERT_GE(n, 0);
                pic.pixels[i] = uint8_t(n);
            }

            std::memset(pc::dac, 0x2A, sizeof pc::dac);
            Result r = Load("pic");
            ASSERT_TRUE(r.ok) << r.message;
            EXPECT_EQ(CurrentLBM.planes, planes);
            EXPECT_EQ(r.screen, Expected(pic, planes));
            if (planes == 8) {
                for (int k = 0; k < 9; k++) EXPECT_EQ(pc::dac[k / 3][k % 3], cmap[size_t(k)] >> 2) << k;
                // The colours the short map lacks are black, not the pad byte
                // or the BODY behind it.
                EXPECT_EQ(pc::dac[3][0], 0);
                EXPECT_EQ(pc::dac[3][1], 0);
                EXPECT_EQ(pc::dac[255][2], 0);
            } else {
                EXPECT_EQ(pc::dac[0][0], 0x2A);
            }
        }
}

// What ppmtoilbm writes that the reader must refuse, and with which message.
TEST_F(IndependentTest, PpmtoilbmFilesRefused) {
    std::vector<uint8_t> rgb;
    for (int i = 0; i < 32 * 4; i++) rgb.insert(rgb.end(), {uint8_t(i % 2 ? 0xFF : 0), 0, uint8_t(i % 3 ? 0x40 : 0)});
    WritePPM("pic.ppm", 32, 4, rgb);
    WriteFile("mask.pbm", {'P', '4', '\n', '3', '2', ' ', '4', '\n', 0xFF, 0, 0xFF, 0, 0, 0xFF, 0, 0xFF,
                           0xF0, 0xF0, 0xF0, 0xF0, 0x0F, 0x0F, 0x0F, 0x0F});
    const std::string S = "The ILBM screen 'PIC.LBM'";
    struct Case {
        const char* options;
        uint8_t masking;   // the header byte ppmtoilbm writes
        std::string message;
    } cases[] = {
        {"-maskfile mask.pbm", 1, S + " is in STENCIL mode!\nGo back into DeluxePaint and turn it off!"},
        {"-transparent black", 2, S + " is in STENCIL mode!\nGo back into DeluxePaint and turn it off!"},
        {"-fixplanes 5", 0, "This screen has 5 bitplanes. I don't unnerstand that sorta stuff."},
        {"-fixplanes 3", 0, "This screen has 3 bitplanes. I don't unnerstand that sorta stuff."},
        // True colour has no colour map, and the map is looked for first.
        {"-24force", 0, S + " has no CMAP chunk!"},
        // Only a colour map: a header of 0 x 0 pixels, so no screen to allocate.
        {"-cmaponly", 0, "Not enough memory for loading the ILBM screen 'PIC.LBM'!"},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.options);
        std::string cmd = std::string("ppmtoilbm -quiet ") + c.options + " pic.ppm > PIC.LBM";
        ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
        auto file = ReadFile("PIC.LBM");
        ASSERT_GT(file.size(), 30u);
        EXPECT_EQ(file[29], c.masking);
        Result r = Load("pic");
        EXPECT_FALSE(r.ok);
        EXPECT_NE(r.message.find(c.message), std::string::npos) << r.message;
    }
}

// One IFF file, big-endian lengths filled in: FORM length, then chunks.
std::vector<uint8_t> Form(std::vector<uint8_t> chunks) {
    uint32_t n = uint32_t(chunks.size() + 4);
    const uint8_t head[12] = {'F', 'O', 'R', 'M', uint8_t(n >> 24), uint8_t(n >> 16), uint8_t(n >> 8), uint8_t(n),
                              'I', 'L', 'B', 'M'};
    chunks.insert(chunks.begin(), head, head + 12);
    return chunks;
}

// A 16 x 2 CGA screen, coded, byte by byte. In row 0 a run of 3 in plane 0
// overshoots its 2 bytes: plane 1 is read from right behind plane 0's two,
// so it starts with the overshoot byte. Row 1's code begins right behind
// row 0's last byte read, after a 3-byte chunk and its pad byte were skipped.
TEST_F(IndependentTest, HandWrittenCgaRowsWithACrossingRun) {
    auto file = Form({
        'B', 'M', 'H', 'D', 0, 0, 0, 20,
        0, 16, 0, 2,             // 16 x 2
        0, 0, 0, 0,              // position
        2, 0, 1, 0,              // 2 planes, no mask, ByteRun1, pad
        0, 0, 10, 11, 0, 16, 0, 2,
        'O', 'D', 'D', ' ', 0, 0, 0, 3, 'a', 'b', 'c', 0,
        'C', 'M', 'A', 'P', 0, 0, 0, 12, 0, 0, 0, 0x55, 0x55, 0x55, 0xAA, 0xAA, 0xAA, 0xFF, 0xFF, 0xFF,
        'B', 'O', 'D', 'Y', 0, 0, 0, 13,
        0xFE, 0x0F,              // row 0, plane 0: 0F 0F 0F (one too many)
        0x00, 0x8F, 0x80, 0xFF, 0x55,   // plane 1: 8F, no-op, 55 55
        0x01, 0xC3, 0x3C,        // row 1, plane 0: C3 3C
        0xFF, 0xF0,              // plane 1: F0 F0
        0x80,                    // left behind the last row
        0,                       // pad byte
    });
    // Row 0: plane 0 = 0F 0F, plane 1 = 0F 8F; row 1: C3 3C and F0 F0.
    EXPECT_EQ(Convert(file), (std::vector<uint8_t>{0x00, 0xFF, 0x80, 0xFF, 0xFA, 0x05, 0xAF, 0x50}));
    EXPECT_EQ(CurrentLBM.width, 16);
    EXPECT_EQ(CurrentLBM.height, 2);
}

// An 8-plane row is one pass of 320 bytes: runs of 128 that cross the 40-byte
// plane rows are as good as any, and nothing is shifted.
TEST_F(IndependentTest, HandWrittenVgaRowIsOnePass) {
    std::vector<uint8_t> head = {
        'B', 'M', 'H', 'D', 0, 0, 0, 20,
        0x01, 0x40, 0, 1,        // 320 x 1
        0, 0, 0, 0,
        8, 0, 1, 0,              // 8 planes, no mask, ByteRun1
        0, 0, 10, 11, 0x01, 0x40, 0, 200,
        'C', 'M', 'A', 'P', 0, 0, 3, 0,
    };
    head.resize(head.size() + 768, 0x40);
    std::vector<uint8_t> body = {'B', 'O', 'D', 'Y', 0, 0, 0, 6, 0x81, 0xAA, 0x81, 0x55, 0xC1, 0x0F};
    std::vector<uint8_t> chunks = head;
    chunks.insert(chunks.end(), body.begin(), body.end());
    auto screen = Convert(Form(chunks));
    ASSERT_EQ(screen.size(), 320u);
    // The row decoded: AA x 128, 55 x 128, 0F x 64; plane p is bytes 40p..40p+39.
    struct Pixel {
        int x;
        uint8_t colour;
    } pixels[] = {
        {0, 0x0F},     // AA in planes 0-3, 55 in 4-6, 0F in 7: bit 7 of AA only
        {1, 0x70},     // bit 6: 55's
        {7, 0xF0},     // bit 0: 55's and 0F's
        {64, 0x07},    // byte 8: plane 3 has gone on to 55
        {129, 0x38},   // byte 16: plane 6 has gone on to 0F
        {133, 0xF8},
        {319, 0xF8},
    };
    for (auto& p : pixels) EXPECT_EQ(screen[size_t(p.x)], p.colour) << "pixel " << p.x;
    EXPECT_EQ(pc::dac[17][2], 0x10);

    // The same row stored uncoded gives the same screen.
    std::vector<uint8_t> row(128, 0xAA);
    row.resize(256, 0x55);
    row.resize(320, 0x0F);
    head[8 + 10] = 0;   // compression 0
    chunks = head;
    chunks.insert(chunks.end(), {'B', 'O', 'D', 'Y', 0, 0, 0x01, 0x40});
    chunks.insert(chunks.end(), row.begin(), row.end());
    EXPECT_EQ(Convert(Form(chunks)), screen);
}

}  // namespace
}  // namespace screentest

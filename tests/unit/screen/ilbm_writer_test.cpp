// The fixture writer checked against netpbm's reader, so the reader's tests
// do not rest on a writer that shares its misreadings.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "support/ilbm_writer.h"
#include "support/scratchdir.h"

using namespace tilmak::test;

namespace {

// Decodes a file with ilbmtoppm into RGB triples; empty when it fails.
std::vector<uint8_t> NetpbmDecode(const std::vector<uint8_t>& file, int* w, int* h) {
    TempDir dir;
    WriteFile(dir / "in.lbm", file);
    std::string cmd = "ilbmtoppm " + (dir / "in.lbm") + " > " + (dir / "out.ppm") + " 2>/dev/null";
    std::vector<uint8_t> rgb;
    if (std::system(cmd.c_str()) == 0) {
        auto ppm = ReadFile(dir / "out.ppm");
        int maxv = 0, consumed = 0;
        if (std::sscanf(reinterpret_cast<const char*>(ppm.data()), "P6 %d %d %d%n", w, h, &maxv, &consumed) == 3)
            rgb.assign(ppm.begin() + consumed + 1, ppm.end());
    }
    return rgb;
}

Picture Pattern(int w, int h, int planes) {
    Picture p = MakePicture(w, h);
    int n = 1 << planes;
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) p.pixels[size_t(y * w + x)] = uint8_t((x * 7 + y * 3 + (x / 5)) % n);
    for (int i = 0; i < n; i++) p.palette.insert(p.palette.end(), {uint8_t(i), uint8_t(255 - i), uint8_t(i * 3)});
    return p;
}

}  // namespace

TEST(IlbmWriter, NetpbmReadsWhatItWrites) {
    for (int planes : {2, 4, 8, 0})   // 0: PBM
        for (bool compress : {false, true})
            for (int width : {32, 40, 41}) {   // 40, 41: rows padded to a whole word
                // netpbm leaves out the pad byte of odd uncoded PBM rows; DeluxePaint writes it.
                if (planes == 0 && width % 2) continue;
                SCOPED_TRACE(testing::Message() << planes << " planes, compress " << compress << ", width " << width);
                Picture pic = Pattern(width, 5, planes ? planes : 8);
                IlbmOptions opt;
                opt.pbm = planes == 0;
                opt.planes = planes;
                opt.compress = compress;
                int w = 0, h = 0;
                auto rgb = NetpbmDecode(MakeILBM(pic, opt), &w, &h);
                ASSERT_EQ(w, width);
                ASSERT_EQ(h, 5);
                ASSERT_EQ(rgb.size(), size_t(width * 5 * 3));
                for (size_t i = 0; i < pic.pixels.size(); i++) {
                    const uint8_t* c = &pic.palette[pic.pixels[i] * 3u];
                    ASSERT_EQ(rgb[i * 3], c[0]) << "pixel " << i;
                    ASSERT_EQ(rgb[i * 3 + 1], c[1]) << "pixel " << i;
                    ASSERT_EQ(rgb[i * 3 + 2], c[2]) << "pixel " << i;
                }
            }
}

TEST(IlbmWriter, PackRowCodes) {
    struct Case {
        std::vector<uint8_t> in, out;
    } cases[] = {
        {{5, 5, 5, 5}, {0xFD, 5}},
        {{1, 2, 3}, {2, 1, 2, 3}},
        {{1, 2, 2, 2, 2, 3}, {0, 1, 0xFD, 2, 0, 3}},
        {std::vector<uint8_t>(130, 9), {0x81, 9, 1, 9, 9}},
    };
    for (auto& c : cases) EXPECT_EQ(PackRow(c.in.data(), c.in.size()), c.out);
}

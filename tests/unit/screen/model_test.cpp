// The reader against a plain model of the row decoder and the three layouts,
// on bodies coded at random: no-ops anywhere, literals and runs of every
// length, and runs that go past the end of a plane row, so that later plane
// rows are read from where the decoder put them, not where a packer would.
#include "screen_fixture.h"

namespace screentest {
namespace {

using ModelTest = ScreenTest;

// One ByteRun1 decode of `planes` passes into an unbounded row buffer.
size_t ModelDecompress(const std::vector<uint8_t>& in, size_t pos, std::vector<uint8_t>& row, uint32_t bpwidth,
                       int planes) {
    row.clear();
    for (int pass = 0; pass < planes; pass++) {
        uint32_t count = 0;
        do {
            uint8_t c = in.at(pos++);
            if (c < 128) {
                for (int i = 0; i <= c; i++) row.push_back(in.at(pos++));
                count += c + 1u;
            } else if (c > 128) {
                uint8_t v = in.at(pos++);
                for (int i = 0; i < 257 - c; i++) row.push_back(v);
                count += 257u - c;
            }
        } while (count < bpwidth);
    }
    return pos;
}

// The converted screen, step by step as the layouts define it.
std::vector<uint8_t> ModelScreen(const std::vector<uint8_t>& body, bool compress, bool pbm, int w, int h,
                                 int planes) {
    const uint32_t bpwidth = uint32_t(w / 8);
    std::vector<uint8_t> out(size_t(bpwidth) * size_t(h) * size_t(planes));
    std::vector<uint8_t> row;
    size_t pos = 0;
    for (int y = 0; y < h; y++) {
        size_t rowbytes = planes == 8 ? size_t(w) : size_t(planes) * bpwidth;
        if (compress) {
            pos = ModelDecompress(body, pos, row, planes == 8 ? uint32_t(w) : bpwidth, planes == 8 ? 1 : planes);
        } else {
            row.assign(body.begin() + long(pos), body.begin() + long(pos + rowbytes));
            pos += rowbytes;
        }
        if (planes == 2) {
            for (uint32_t k = 0; k < bpwidth; k++) {
                uint8_t b1 = row[k], b2 = row[bpwidth + k];
                uint16_t v = 0;
                for (int i = 7; i >= 0; i--) v = uint16_t(v | ((b1 >> i) & 1) << (2 * i) | ((b2 >> i) & 1) << (2 * i + 1));
                out[size_t(y) * 2 * bpwidth + 2 * k] = uint8_t(v >> 8);
                out[size_t(y) * 2 * bpwidth + 2 * k + 1] = uint8_t(v);
            }
        } else if (planes == 4) {
            for (int p = 0; p < 4; p++)
                for (uint32_t k = 0; k < bpwidth; k++)
                    out[size_t(p) * bpwidth * size_t(h) + size_t(y) * bpwidth + k] = row[size_t(p) * bpwidth + k];
        } else if (!pbm) {   // 320 wide: 8 plane rows of 40 bytes
            uint8_t px[320] = {};
            for (int c = 0; c < 40; c++)
                for (int k = 0; k < 8; k++)
                    for (int p = 0; p < 8; p++)
                        if (row[size_t(p * 40 + c)] & (0x80 >> k)) px[c * 8 + k] = uint8_t(px[c * 8 + k] | 1 << p);
            std::copy(px, px + w, out.begin() + long(size_t(y) * size_t(w)));
        } else {
            std::copy(row.begin(), row.begin() + w, out.begin() + long(size_t(y) * size_t(w)));
        }
    }
    return out;
}

// A coded body: each pass is filled by random codes, the last of which may
// pass the pass length by up to 3 bytes.
std::vector<uint8_t> RandomCoded(uint32_t& s, int h, uint32_t bpwidth, int passes) {
    auto rnd = [&s] { return (s = s * 1664525u + 1013904223u) >> 8; };
    std::vector<uint8_t> coded;
    for (int y = 0; y < h; y++)
        for (int pass = 0; pass < passes; pass++)
            for (uint32_t count = 0; count < bpwidth;) {
                if (rnd() % 10 == 0) {
                    coded.push_back(0x80);
                    continue;
                }
                uint32_t n = 1 + rnd() % std::min<uint32_t>(128, bpwidth - count + 3);
                if (n >= 2 && rnd() % 2) {
                    coded.push_back(uint8_t(257 - n));
                    coded.push_back(uint8_t(rnd()));
                } else {
                    coded.push_back(uint8_t(n - 1));
                    for (uint32_t i = 0; i < n; i++) coded.push_back(uint8_t(rnd()));
                }
                count += n;
            }
    return coded;
}

TEST_F(ModelTest, RandomBodiesConvertAsTheModelDoes) {
    struct Case {
        int width, height, planes;
        bool pbm;
    } cases[] = {{320, 6, 2, false}, {640, 3, 2, false}, {320, 6, 4, false}, {640, 3, 4, false},
                 {16, 5, 4, false},  {320, 4, 8, false}, {320, 4, 8, true},  {48, 5, 8, true}};
    uint32_t s = 99;
    for (const Case& c : cases)
        for (int round = 0; round < 12; round++) {
            bool compress = round % 3 != 0;
            SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " planes " << c.planes
                                            << (c.pbm ? " PBM" : " ILBM") << " compress " << compress << " round "
                                            << round);
            uint32_t bpwidth = uint32_t(c.width / 8);
            std::vector<uint8_t> body;
            if (compress) {
                body = c.planes == 8 ? RandomCoded(s, c.height, uint32_t(c.width), 1)
                                     : RandomCoded(s, c.height, bpwidth, c.planes);
            } else {
                body.resize(size_t(c.width / 8) * size_t(c.planes) * size_t(c.height));
                for (auto& b : body) b = uint8_t((s = s * 1664525u + 1013904223u) >> 16);
            }
            IlbmOptions o;
            o.planes = c.planes;
            o.pbm = c.pbm;
            o.compress = compress;
            o.body = body;
            auto screen = Convert(MakeILBM(MakePicture(c.width, c.height), o));
            ASSERT_EQ(screen, ModelScreen(body, compress, c.pbm, c.width, c.height, c.planes));
        }
}

}  // namespace
}  // namespace screentest

// Writes the seed corpus of fuzz_png: small PNGs of every colour type and
// depth, interlaced or not, with and without alpha.
#include <string>

#include "support/ilbm_writer.h"
#include "support/png_writer.h"

using namespace tilmak::test;

// Takes the target folder as its only argument and returns 2 otherwise. n runs on through both
// inner loops, so no name is used twice: 3 widths, 2 interlace settings and 8 kinds give seed0 to
// seed47.
int main(int argc, char** argv) {
    if (argc != 2) return 2;
    const std::string dir = argv[1];
    int n = 0;
    for (int width : {8, 16, 24})
        for (bool interlace : {false, true}) {
            const int h = 3;
            for (int depth : {1, 2, 4, 8}) {
                PngOptions o;
                o.bitDepth = depth;
                o.interlace = interlace;
                std::vector<uint8_t> idx(size_t(width) * h);
                // One byte for each pixel at any depth, kept inside the palette by the modulus: at
                // depth 2, pixel 7 gets (35 + 1) % 4 = 0.
                for (size_t i = 0; i < idx.size(); i++) idx[i] = uint8_t((i * 5 + i / 7) % (1u << depth));
                for (int i = 0; i < (1 << depth); i++) o.palette.insert(o.palette.end(), 3, uint8_t(i));
                // Three alpha values for four colours; PNG takes the entries past the end of tRNS
                // as opaque.
                if (depth == 2) o.trns = {0, 255, 100};
                WriteFile(dir + "/seed" + std::to_string(n++) + ".png", MakePNG(width, h, idx, o));
            }
            for (PngKind kind : {PngKind::Grey, PngKind::GreyAlpha, PngKind::RGB, PngKind::RGBA}) {
                PngOptions o;
                o.kind = kind;
                o.interlace = interlace;
                const int c = kind == PngKind::Grey ? 1 : kind == PngKind::GreyAlpha ? 2 : kind == PngKind::RGB ? 3 : 4;
                // Levels 0 and 255 are colours of every adapter here.
                std::vector<uint8_t> s(size_t(width) * h * c);
                // i / c is the pixel's number, so all its channels agree, alpha included. Every
                // third pixel is 255: in RGBA, bytes 0 to 3 are 255 and 4 to 11 are 0.
                for (size_t i = 0; i < s.size(); i++) s[i] = (i / size_t(c)) % 3 ? 0 : 255;
                WriteFile(dir + "/seed" + std::to_string(n++) + ".png", MakePNG(width, h, s, o));
            }
        }
    return 0;
}

// Writes the seed corpus of fuzz_lbm: small valid screens of every kind, some of widths
// that are no whole byte, some with the view modes that are refused.
#include <string>

#include "support/ilbm_writer.h"

using namespace tilmak::test;

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    std::string dir = argv[1];
    int n = 0;
    for (int planes : {2, 4, 8, 0})   // 0: PBM
        for (bool compress : {false, true})
            for (int width : {16, 24, 48, 13}) {
                Picture pic = MakePicture(width, 3);
                for (size_t i = 0; i < pic.pixels.size(); i++)
                    pic.pixels[i] = uint8_t((i * 5 + i / 7) % (planes ? 1u << planes : 256u));
                IlbmOptions o;
                o.pbm = planes == 0;
                o.planes = planes ? planes : 8;
                o.compress = compress;
                if (n % 3 == 1) o.beforeCMAP = {{"DPPS", {1, 2, 3}}};
                if (n % 3 == 2) o.beforeBODY = {{"CRNG", {0, 0, 0, 0, 0, 0, 0, 0}}};
                // A view mode: plain, or HAM or EHB, which are refused.
                if (n % 4 == 3) o.beforeCMAP.push_back({"CAMG", {0, 0, uint8_t(n % 8 == 3 ? 0x08 : 0x80), 0x04}});
                WriteFile(dir + "/seed" + std::to_string(n++) + ".lbm", MakeILBM(pic, o));
            }
    return 0;
}

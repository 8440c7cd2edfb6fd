#include "project.h"

#include <filesystem>

#include "support/ilbm_writer.h"

namespace tilmak::test {

std::vector<uint8_t> Screen(uint32_t seed) {
    Picture p = MakePicture(320, 200);
    for (uint8_t& px : p.pixels) {
        seed = seed * 1103515245u + 12345u;
        px = uint8_t((seed >> 16) & 15);
    }
    return MakeILBM(p);
}

void WriteProject(const TempDir& dir) {
    dir.Write("T.SCR", kScript);
    dir.Write("data/level.bin", std::string("level data\n"));
    dir.Write("art/titlee.lbm", Screen(1));
    dir.Write("art/tilese.lbm", Screen(2));
    dir.Write("art/tilesme.lbm", Screen(3));
}

std::string RealPath(const TempDir& dir) { return std::filesystem::canonical(dir.path()).string(); }

}  // namespace tilmak::test

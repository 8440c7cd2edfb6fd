/*
 * Writes the script and its inputs into a test's scratch folder, each screen from its own seed.
 */
#include "project.h"

#include <filesystem>

#include "support/ilbm_writer.h"

namespace tilmak::test {

std::vector<uint8_t> Screen(uint32_t seed) { return NoiseScreen(seed); }

void WriteProject(const TempDir& dir) {
    dir.Write("T.SCR", kScript);
    dir.Write("data/level.bin", std::string("level data\n"));
    dir.Write("art/titlee.lbm", Screen(1));
    // Under TILE16M the one LOAD of TILES reads both this screen and tilesme.lbm.
    dir.Write("art/tilese.lbm", Screen(2));
    dir.Write("art/tilesme.lbm", Screen(3));
}

// canonical throws if the folder doesn't exist.
std::string RealPath(const TempDir& dir) { return std::filesystem::canonical(dir.path()).string(); }

}  // namespace tilmak::test

// Writes the seed corpus of fuzz_unpack: small sound packages of every
// adapter, and one whose graphics file is empty.
#include <fstream>
#include <string>

#include "unit/unpack/pkgbuild.h"
#include "unpack_input.h"

using namespace tilmak;

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    // Numbers the output files across the whole run: three adapters, two values of t8 and two of
    // verify give seed0.bin to seed11.bin, and the package with the empty graphics file becomes
    // seed12.bin.
    int n = 0;
    auto seed = [&](const std::vector<uint8_t>& bytes) {
        std::ofstream(std::string(argv[1]) + "/seed" + std::to_string(n++) + ".bin", std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    };
    for (char a : {'C', 'E', 'V'})
        for (bool t8 : {false, true}) {
            test::PackagePlan s;
            s.adapter = a;
            s.t8PerTile = t8;
            s.four = t8;
            // An EGA item stores four planes and a masked one adds a mask block. So the 4 by 8
            // picture takes 128 bytes for 'E' and 32 for 'C' and 'V', and the 4 by 4 masked one 80
            // against 32.
            const uint32_t planes = a == 'E' ? 4 : 1;
            s.fonts.push_back(test::MakeFont(a, false, 6, 65, {5, 9}));
            s.pics.push_back({"PIC", test::Pattern(4 * 8 * planes, 1), 4, 8});
            s.picms.push_back({"PICM", test::Pattern(4 * 4 * (planes + 1), 2), 4, 4});
            s.sprites.push_back({"SPR", test::Pattern(4 * 2 * (planes + 1), 3), 0, 0, {4, 2, 0, 0, 0, 0, 3, 1, 4}});
            for (int k = 0; k < 6; k++)
                s.tiles[k] = {test::Pattern(unpack::TileBytes(unpack::Kind(unpack::K_TILE8 + k), a), k), std::nullopt};
            if (t8) s.bits[1] = std::vector<uint8_t>{0x00};
            s.externs.push_back({"EXT", {1, 2, 3, 4}});
            s.writeH = n % 2 == 0;
            for (bool verify : {false, true}) seed(fuzz::WriteInput(test::BuildPackage(s), verify));
        }
    // Not even the first section's marker: the reader walks on past the end.
    test::PackagePlan font;
    font.fonts.push_back(test::MakeFont('E', false, 8, 65, {6}));
    unpack::PackageFiles empty = test::BuildPackage(font);
    // Clearing keeps the optional engaged, so WriteInput leaves switch bit 4 unset and the reader
    // gets a graphics file of zero bytes. Resetting it would make the file count as missing.
    empty.graph->clear();
    seed(fuzz::WriteInput(empty, true));
    return 0;
}

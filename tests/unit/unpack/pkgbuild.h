// Small packages for the reader's tests, coded with the program's own coder
// and laid out as the output stage lays them out.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/types.h"
#include "unpack/package.h"

namespace tilmak::test {

struct NamedItem {
    std::string name;
    std::vector<uint8_t> data;
    uint16_t width = 0, height = 0;   // pictures: table entry
    SprStruct spr{};                  // sprites: table entry
};

struct PackagePlan {
    char adapter = 'E';
    std::string ext = "TST";
    bool four = false;       // -4
    bool t8PerTile = false;  // -T8
    std::vector<std::vector<uint8_t>> fonts, fontms;
    std::vector<NamedItem> pics, picms, sprites, externs;
    // Per tile kind (TILE8 .. TILE32M): nullopt is a sparse slot.
    std::vector<std::optional<std::vector<uint8_t>>> tiles[6];
    std::optional<std::vector<uint8_t>> bits[3];   // T8, T16, T32 bit arrays
    bool writeH = true;
};

// The package's files as tilmak would write them.
unpack::PackageFiles BuildPackage(const PackagePlan& plan);

// A font chunk of the given widths (codes from first on), every pixel row
// filled with a pattern that depends on code, row and byte.
std::vector<uint8_t> MakeFont(char adapter, bool masked, int height, int first, const std::vector<int>& widths);

// n bytes of a pattern seeded by seed.
std::vector<uint8_t> Pattern(size_t n, uint32_t seed);

}  // namespace tilmak::test

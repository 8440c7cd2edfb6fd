// The four grabbers the script's GRAB line calls.
#pragma once
#include <cstdint>
#include <vector>

#include "core/kinds.h"
#include "core/types.h"

namespace tilmak {

void GrabTile(grabtype type);
// The -BIT array of a masked tile kind and its counter; none (null) for
// TILE8M without -T8 and for every other kind.
struct BitArray {
    std::vector<uint8_t>* bits = nullptr;
    uint16_t* counter = nullptr;
    const char* name = "";
};
BitArray BitArrayOf(datakind d);
int16_t CheckSparse(int16_t x, int16_t y);
void GrabFont(grabtype type);
uint8_t CharEdgeCheck(int16_t x, int16_t y);  // colour of a pixel of the loaded screen
void GrabPics(grabtype type);
void GrabSprites();

}  // namespace tilmak

// Reordering VGA items from linear into plane order (-X).
#pragma once
#include <cstdint>

namespace tilmak {

// Reorders the width x height bytes at source (one byte per pixel) into four
// planes: plane p holds the pixels of the columns x with x mod 4 = p. The
// size is taken in 32 bits, so images above 64 KB are munged too.
void VL_MungePic(uint8_t* source, uint16_t width, uint16_t height);

// A masked picture or a sprite is a mask block followed by a data block, each
// width x height bytes; both are reordered, so the whole item is in plane
// order. The output stage calls this for PICM and SPRITE items, VL_MungePic
// for pictures and unmasked tiles.
void VL_MungeMaskedPic(uint8_t* source, uint16_t width, uint16_t height);

}  // namespace tilmak

// Putting VGA items stored in plane order (-X) back into linear order: the
// inverse of VL_MungePic, for readers of a built package.
#pragma once
#include <cstdint>

namespace tilmak {

// Reorders width x height bytes at source in place; false (and nothing
// touched) when width is not a multiple of 4.
bool VL_UnmungePic(uint8_t* source, uint32_t width, uint32_t height);

}  // namespace tilmak

// Reordering VGA items from linear into plane order (-X).
#pragma once
#include <cstdint>

namespace tilmak {

void VL_MungePic(uint8_t* source, uint16_t width, uint16_t height);

}  // namespace tilmak

// The status screen: 80x25 cells of character and attribute, copied whole
// into text memory.
#pragma once
#include <array>
#include <cstdint>

namespace tilmak {

extern const std::array<uint8_t, 4000> StatusImage;

}  // namespace tilmak

#include "unpack/unmunge.h"

#include <cstddef>
#include <vector>

namespace tilmak {

bool VL_UnmungePic(uint8_t* source, uint32_t width, uint32_t height) {
    if (width % 4) return false;
    const uint32_t quarter = width / 4;
    const size_t size = size_t(width) * height;
    std::vector<uint8_t> planar(source, source + size);
    // Plane p holds the columns p, p+4, ...: byte (p, y, g) goes back to y*width + 4g + p.
    size_t from = 0;
    for (uint32_t p = 0; p < 4; p++)
        for (uint32_t y = 0; y < height; y++)
            for (uint32_t g = 0; g < quarter; g++)
                source[size_t(y) * width + 4 * g + p] = planar[from++];
    return true;
}

}  // namespace tilmak

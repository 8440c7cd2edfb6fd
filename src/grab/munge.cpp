// Reordering of VGA images from one byte per pixel into four planes (-X).
#include "grab/munge.h"

#include <cstring>
#include <new>
#include <vector>

#include "core/stop.h"

namespace tilmak {

void VL_MungePic(uint8_t* source, uint16_t width, uint16_t height) {
    if (width % 4) errout("VL_MungePic: Not divisable by 4!\n");
    // 32 bits: a 320x240 picture is 76800 bytes.
    uint32_t size = uint32_t(width) * height;
    std::vector<uint8_t> temp;
    try {
        temp.resize(size);
    } catch (const std::bad_alloc&) {
        errout("Non enough memory for munge buffer!\n");
    }
    if (size) std::memcpy(temp.data(), source, size);
    uint32_t groups = width / 4;
    uint8_t* dest = source;
    for (uint32_t p = 0; p < 4; p++)
        for (uint32_t y = 0; y < height; y++)
            for (uint32_t g = 0; g < groups; g++) *dest++ = temp[y * width + 4 * g + p];
}

void VL_MungeMaskedPic(uint8_t* source, uint16_t width, uint16_t height) {
    VL_MungePic(source, width, height);
    VL_MungePic(source + uint32_t(width) * height, width, height);
}

}  // namespace tilmak

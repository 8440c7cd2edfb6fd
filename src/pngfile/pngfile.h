// Writing PNG files of 8-bit RGB or RGBA pixels.
#pragma once
#include <cstdint>
#include <string>

namespace tilmak::pngfile {

// Writes width x height pixels, the top row first, 3 bytes a pixel (RGB) or
// 4 with alpha. On failure why says what went wrong ("cannot be created",
// "could not be written") and no partly written file is left behind.
bool WritePngFile(const std::string& path, int width, int height, bool alpha, const uint8_t* pixels,
                  std::string& why);

}  // namespace tilmak::pngfile

// Writing PNG files of 8-bit RGB or RGBA pixels.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace tilmak::pngfile {

// Writes width x height pixels, the top row first, 3 bytes a pixel (RGB) or
// 4 with alpha. On failure why says what went wrong ("cannot be created",
// "could not be written") and no partly written file is left behind.
bool WritePngFile(const std::string& path, int width, int height, bool alpha, const uint8_t* pixels,
                  std::string& why);

// Writes 1-byte colour numbers with their palette (3 bytes a colour, at most
// 256), as paint programs keep a page of an adapter's colours.
bool WriteIndexedPngFile(const std::string& path, int width, int height, const std::vector<uint8_t>& palette,
                         const uint8_t* pixels, std::string& why);

}  // namespace tilmak::pngfile

// The bytes of a palette file read by what they hold: an IFF screen's CMAP,
// a GIMP or JASC text palette, or 768 bytes of 8-bit RGB; an indexed PNG's
// PLTE is read by the caller's PNG reader (PngPalette takes it from there).
// tilmak's --palette and tilmak-unpack's take the same files through it:
// header-only, it prints and stops nothing. A fault is the tail of a message
// that begins with the file's name (" has no CMAP chunk!").
#pragma once
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

namespace tilmak::palettefile {

inline constexpr size_t MAXCOLOURS = 256;

struct Read {
    std::vector<uint8_t> rgb;   // 3 bytes a colour, 1 to 256 colours
    std::string fault;          // empty: rgb holds the palette
    bool png = false;           // a PNG: its palette is the caller's to read
};

namespace detail {

inline uint32_t Get32(const uint8_t* p) {
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
}

inline bool Starts(const std::vector<uint8_t>& bytes, const char* text) {
    const size_t n = std::strlen(text);
    return bytes.size() >= n && std::memcmp(bytes.data(), text, n) == 0;
}

inline Read Cmap(const std::vector<uint8_t>& bytes) {
    Read r;
    for (uint64_t pos = 12; pos + 8 <= bytes.size();) {
        const uint64_t len = Get32(&bytes[pos + 4]);
        if (std::memcmp(&bytes[pos], "CMAP", 4) == 0) {
            if (len > bytes.size() - pos - 8) {
                r.fault = " ends inside its CMAP chunk!";
                return r;
            }
            const size_t n = std::min<size_t>(size_t(len), 3 * MAXCOLOURS) / 3 * 3;
            r.rgb.assign(bytes.begin() + long(pos + 8), bytes.begin() + long(pos + 8 + n));
            return r;
        }
        pos += 8 + len + (len & 1);
    }
    r.fault = " has no CMAP chunk!";
    return r;
}

// The lines of "R G B" after the header lines; GIMP's may name each colour
// after its numbers, and "#" begins a comment.
inline Read Text(const std::vector<uint8_t>& bytes, bool gimp) {
    Read r;
    std::istringstream in(std::string(bytes.begin(), bytes.end()));
    std::string line;
    int number = 0;
    size_t promised = 0;
    while (std::getline(in, line)) {
        number++;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (number == 1) continue;   // "GIMP Palette", "JASC-PAL"
        if (gimp && (line.rfind("Name:", 0) == 0 || line.rfind("Columns:", 0) == 0)) continue;
        if (!gimp && number == 2) continue;   // the version, 0100
        if (line.find_first_not_of(" \t") == std::string::npos || (gimp && line[line.find_first_not_of(" \t")] == '#'))
            continue;
        std::istringstream words(line);
        long v[3];
        if (!gimp && number == 3) {
            if (!(words >> v[0]) || v[0] < 1 || v[0] > long(MAXCOLOURS)) {
                r.fault = " gives " + line + " as its number of colours. I take 1 to 256!";
                return r;
            }
            promised = size_t(v[0]);
            continue;
        }
        if (!(words >> v[0] >> v[1] >> v[2]) || v[0] < 0 || v[0] > 255 || v[1] < 0 || v[1] > 255 || v[2] < 0 ||
            v[2] > 255) {
            r.fault = " has '" + line + "' in line " + std::to_string(number) +
                      ", which is no colour of three numbers from 0 to 255!";
            return r;
        }
        if (r.rgb.size() == 3 * MAXCOLOURS) {
            r.fault = " holds more than 256 colours!";
            return r;
        }
        r.rgb.insert(r.rgb.end(), {uint8_t(v[0]), uint8_t(v[1]), uint8_t(v[2])});
    }
    if (!gimp && r.rgb.size() != 3 * promised)
        r.fault = " promises " + std::to_string(promised) + " colours and holds " + std::to_string(r.rgb.size() / 3) + "!";
    else if (r.rgb.empty())
        r.fault = " holds no colours!";
    return r;
}

}  // namespace detail

// What the file holds, tried in this order.
inline Read ReadBytes(const std::vector<uint8_t>& bytes) {
    static constexpr uint8_t PNGSIGNATURE[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (detail::Starts(bytes, "FORM")) return detail::Cmap(bytes);
    if (bytes.size() >= 8 && std::memcmp(bytes.data(), PNGSIGNATURE, 8) == 0) {
        Read r;
        r.png = true;
        return r;
    }
    if (detail::Starts(bytes, "GIMP Palette")) return detail::Text(bytes, true);
    if (detail::Starts(bytes, "JASC-PAL")) return detail::Text(bytes, false);
    Read r;
    if (bytes.size() == 3 * MAXCOLOURS)
        r.rgb = bytes;
    else
        r.fault = " is no palette I know: give an ILBM or PBM file, an indexed PNG, a GIMP .gpl or JASC .pal "
                  "palette, or 768 bytes of RGB!";
    return r;
}

// A PNG's palette as its reader found it: only an indexed PNG has one.
inline Read PngPalette(bool indexed, const std::vector<uint8_t>& palette) {
    Read r;
    if (!indexed || palette.empty()) {
        r.fault = " is a PNG without a palette: save it as an indexed PNG!";
        return r;
    }
    r.rgb.assign(palette.begin(), palette.begin() + long(std::min(palette.size(), 3 * MAXCOLOURS)));
    return r;
}

}  // namespace tilmak::palettefile

// The palette files of --palette=FILE, read by what they hold: an IFF
// screen's CMAP, an indexed PNG's PLTE, a GIMP or JASC text palette, or 768
// bytes of 8-bit RGB.
#include <cstring>
#include <sstream>
#include <string>

#include "core/runfiles.h"
#include "core/stop.h"
#include "platform/dosname.h"
#include "pngfile/pngread.h"
#include "screen/lbmload.h"
#include "store/databuffer.h"

namespace tilmak {
namespace {

constexpr size_t MAXCOLOURS = 256;

uint32_t Get32(const uint8_t* p) {
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
}

struct PaletteFile {
    std::string name;
    std::vector<uint8_t> bytes;

    [[noreturn]] void Stop(const std::string& tail) const { errout("The palette file '" + name + "'" + tail); }

    bool Starts(const char* text) const {
        const size_t n = std::strlen(text);
        return bytes.size() >= n && std::memcmp(bytes.data(), text, n) == 0;
    }

    std::vector<uint8_t> Cmap() const {
        for (uint64_t pos = 12; pos + 8 <= bytes.size();) {
            const uint64_t len = Get32(&bytes[pos + 4]);
            if (std::memcmp(&bytes[pos], "CMAP", 4) == 0) {
                if (len > bytes.size() - pos - 8) Stop(" ends inside its CMAP chunk!");
                const size_t n = std::min<size_t>(size_t(len), 3 * MAXCOLOURS) / 3 * 3;
                return std::vector<uint8_t>(bytes.begin() + long(pos + 8), bytes.begin() + long(pos + 8 + n));
            }
            pos += 8 + len + (len & 1);
        }
        Stop(" has no CMAP chunk!");
    }

    std::vector<uint8_t> Plte() const {
#ifdef TILMAK_PNG_SCREENS
        pngfile::PngImage img;
        std::string why;
        if (!pngfile::ReadPng(bytes.data(), bytes.size(), lbmmemmax, img, why)) Stop(" " + why + "!");
        if (!img.indexed || img.palette.empty()) Stop(" is a PNG without a palette: save it as an indexed PNG!");
        img.palette.resize(std::min(img.palette.size(), 3 * MAXCOLOURS));
        return img.palette;
#else
        Stop(" is a PNG file, and this TILMAK is built without libpng!");
#endif
    }

    // Text palettes: the lines of "R G B" after the header lines; GIMP's
    // may name each colour after its numbers, and "#" begins a comment.
    std::vector<uint8_t> Text(bool gimp) const {
        std::istringstream in(std::string(bytes.begin(), bytes.end()));
        std::string line;
        std::vector<uint8_t> rgb;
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
                if (!(words >> v[0]) || v[0] < 1 || v[0] > long(MAXCOLOURS))
                    Stop(" gives " + line + " as its number of colours. I take 1 to 256!");
                promised = size_t(v[0]);
                continue;
            }
            if (!(words >> v[0] >> v[1] >> v[2]) || v[0] < 0 || v[0] > 255 || v[1] < 0 || v[1] > 255 || v[2] < 0 ||
                v[2] > 255)
                Stop(" has '" + line + "' in line " + std::to_string(number) +
                     ", which is no colour of three numbers from 0 to 255!");
            if (rgb.size() == 3 * MAXCOLOURS) Stop(" holds more than 256 colours!");
            rgb.insert(rgb.end(), {uint8_t(v[0]), uint8_t(v[1]), uint8_t(v[2])});
        }
        if (!gimp && rgb.size() != 3 * promised)
            Stop(" promises " + std::to_string(promised) + " colours and holds " + std::to_string(rgb.size() / 3) + "!");
        if (rgb.empty()) Stop(" holds no colours!");
        return rgb;
    }
};

}  // namespace

std::vector<uint8_t> ReadPaletteFile(const std::string& name) {
    PaletteFile f{name, {}};
    if (!pc::FileExists(name)) {
        StopIfNotAFile("The palette file '" + name + "'", name, "palette file", "a palette");
        f.Stop(" doesn't exist!");
    }
    RecordInput(pc::HostPath(name));
    LoadWholeFile(name.c_str(), [&](int32_t len) {
        if (len <= 0) f.Stop(" is empty!");
        if (uint32_t(len) > lbmmemmax) f.Stop(" is too large for a palette!");
        f.bytes.resize(size_t(len));
        return f.bytes.data();
    });

    if (f.Starts("FORM")) return f.Cmap();
    if (pngfile::IsPng(f.bytes.data(), f.bytes.size())) return f.Plte();
    if (f.Starts("GIMP Palette")) return f.Text(true);
    if (f.Starts("JASC-PAL")) return f.Text(false);
    if (f.bytes.size() == 3 * MAXCOLOURS) return f.bytes;
    f.Stop(" is no palette I know: give an ILBM or PBM file, an indexed PNG, a GIMP .gpl or JASC .pal palette, "
           "or 768 bytes of RGB!");
}

}  // namespace tilmak

// PNG screens: palette indices, or colours matched exactly to the adapter's,
// become the adapter's colour numbers; those go through the same conversion
// as the rows of an IFF screen holding them. The alpha channel can stand in
// for a mask screen.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <unordered_map>

#include "core/settings.h"
#include "core/stop.h"
#include "platform/display.h"
#include "platform/dosname.h"
#include "pngfile/pngread.h"
#include "screen/lbmload.h"
#include "store/databuffer.h"

namespace tilmak {
namespace {

std::vector<uint8_t> alphamask;   // the converted mask of the last PNG's alpha; empty: none
LBMtype alphalbm{};
std::vector<uint8_t> matchpalette;   // --palette=FILE once read
bool matchpaletteread = false;

[[noreturn]] void PngStop(const std::string& tail) { errout("The PNG screen '" + ScreenName() + "'" + tail); }

}  // namespace

#ifdef TILMAK_PNG_SCREENS
namespace {

std::string Hex(uint32_t rgb) {
    char s[8];
    std::snprintf(s, sizeof s, "#%06X", unsigned(rgb & 0xFFFFFF));
    return s;
}

std::string At(size_t i, uint32_t width) { return std::to_string(i % width) + "," + std::to_string(i / width); }

// The adapter's converted screen of colour numbers, one a pixel, row by row.
// CGA and EGA go through their IFF conversions from uncoded plane rows.
std::vector<uint8_t> Convert(const std::vector<uint8_t>& numbers, uint16_t width, uint16_t height, int planes) {
    std::vector<uint8_t> screen;
    try {
        screen.assign(size_t(width / 8) * height * size_t(planes), 0);
    } catch (const std::bad_alloc&) {
        errout("Not enough memory for loading the PNG screen '" + ScreenName() + "'!");
    }
    if (planes == 8) {
        std::memcpy(screen.data(), numbers.data(), screen.size());
        return screen;
    }
    const uint32_t rowlen = PlaneRowBytes(width);
    std::vector<uint8_t> body(size_t(rowlen) * planes * height, 0);
    for (uint32_t y = 0; y < height; y++) {
        uint8_t* row = body.data() + size_t(y) * rowlen * planes;
        const uint8_t* px = numbers.data() + size_t(y) * width;
        for (uint32_t x = 0; x < width; x++)
            for (int p = 0; p < planes; p++)
                if ((px[x] >> p) & 1) row[p * rowlen + x / 8] |= uint8_t(0x80 >> (x % 8));
    }
    const uint8_t* end = body.data() + body.size();
    if (planes == 2)
        Do_CGA_Screen(body.data(), end, 0, planes, width, height, screen.data());
    else
        Do_EGA_Screen(body.data(), end, 0, planes, width, height, screen.data());
    return screen;
}

uint32_t Rgb(const uint8_t* p) { return (uint32_t(p[0]) << 16) | (uint32_t(p[1]) << 8) | p[2]; }

// The colours a colour PNG is matched to: the adapter's own, or for VGA the
// palette file's. 3 bytes an entry; where is what the message says of them.
std::vector<uint8_t> TargetColours(const AdapterStruct& a, std::string& where) {
    std::vector<uint8_t> rgb;
    if (a.planes == 8) {
        if (paletteFile.empty())
            PngStop(" holds colours, not palette indices. A VGA screen takes colours only with "
                    "--palette=FILE, or save it as an indexed PNG!");
        where = "the palette '" + paletteFile + "' doesn't hold";
        return MatchPalette();
    }
    const uint32_t* colours = a.planes == 2 ? pc::cgaPalette : pc::egaPalette;
    for (int i = 0; i < a.colours; i++)
        rgb.insert(rgb.end(), {uint8_t(colours[i] >> 16), uint8_t(colours[i] >> 8), uint8_t(colours[i])});
    where = std::string("the ") + a.name + " colours don't hold";
    return rgb;
}

// Every pixel's colour as the number of the first entry that holds it
// exactly; a colour that none holds stops with the nearest entry.
std::vector<uint8_t> MatchColours(const pngfile::PngImage& img, const AdapterStruct& a) {
    std::string where;
    const std::vector<uint8_t> target = TargetColours(a, where);
    std::unordered_map<uint32_t, uint8_t> number;
    for (size_t i = target.size() / 3; i-- > 0;) number[Rgb(&target[3 * i])] = uint8_t(i);
    const size_t n = size_t(img.width) * img.height;
    std::vector<uint8_t> out(n);
    for (size_t i = 0; i < n; i++) {
        const uint32_t c = Rgb(&img.pixels[4 * i]);
        auto it = number.find(c);
        if (it != number.end()) {
            out[i] = it->second;
            continue;
        }
        size_t best = 0;
        long bestd = -1;
        for (size_t e = 0; e < target.size() / 3; e++) {
            long d = 0;
            for (int k = 0; k < 3; k++) {
                const long v = long(img.pixels[4 * i + k]) - target[3 * e + k];
                d += v * v;
            }
            if (bestd < 0 || d < bestd) bestd = d, best = e;
        }
        std::string nearest = target.empty() ? "it holds no colour"
                                             : "the nearest is colour " + std::to_string(best) + ", " +
                                                   Hex(Rgb(&target[3 * best]));
        PngStop(" has the colour " + Hex(c) + " at " + At(i, img.width) + ", which " + where + " (" +
                nearest + "). Draw with those colours only!");
    }
    return out;
}

void CheckIndices(const pngfile::PngImage& img, const AdapterStruct& a) {
    if (a.colours >= 256) return;
    for (size_t i = 0; i < img.pixels.size(); i++)
        if (img.pixels[i] >= a.colours)
            PngStop(" has colour " + std::to_string(img.pixels[i]) + " at " + At(i, img.width) + ". " +
                    (a.article[1] ? "An " : "A ") + a.name + " screen only takes colours 0 to " +
                    std::to_string(a.colours - 1) + "!");
}

// The 256 colours as the DAC takes them, 6 bits each; those the map lacks stay black.
void ShowPalette(const std::vector<uint8_t>& rgb) {
    uint8_t dac[768] = {};
    for (size_t i = 0; i < std::min<size_t>(rgb.size(), 768) / 3 * 3; i++) dac[i] = uint8_t(rgb[i] >> 2);
    pc::LoadDAC(0, 256, dac);
}

// Rows of `width` colour numbers laid out `padded` wide, colour 0 behind them.
std::vector<uint8_t> Padded(std::vector<uint8_t> numbers, uint32_t width, uint32_t padded, uint32_t height) {
    if (padded == width) return numbers;
    std::vector<uint8_t> out(size_t(padded) * height, 0);
    for (uint32_t y = 0; y < height; y++)
        std::copy_n(numbers.begin() + long(size_t(y) * width), width, out.begin() + long(size_t(y) * padded));
    return out;
}

}  // namespace

std::vector<uint8_t> LoadPNG(const std::vector<uint8_t>& file, LBMtype* thelbm) {
    std::memcpy(typestr, "PNG ", 5);
    pngfile::PngImage img;
    std::string why;
    if (!pngfile::ReadPng(file.data(), file.size(), lbmmemmax, img, why)) PngStop(" " + why + "!");
    if (img.width > 0xFFFF || img.height > 0xFFFF)
        PngStop(" is " + std::to_string(img.width) + " by " + std::to_string(img.height) +
                " pixels. I take at most 65535 a side!");
    // Rows are padded with colour 0 to whole bytes, as an ILBM's are.
    if (PaddedWidth(uint16_t(img.width)) > 0xFFFF)
        PngStop(" is " + std::to_string(img.width) + " pixels wide. Padded to whole bytes, its rows would be " +
                std::to_string(PaddedWidth(uint16_t(img.width))) + " pixels, more than I can hold!");
    const uint16_t width = uint16_t(PaddedWidth(uint16_t(img.width))), height = uint16_t(img.height);
    const AdapterStruct& a = Adapter();

    std::vector<uint8_t> numbers;
    if (img.indexed) {
        CheckIndices(img, a);
        KeepColourMap(img.palette.data(), img.palette.size(), a.planes, uint16_t(img.width));
        if (a.planes == 8 && !noshow) ShowPalette(img.palette);
        numbers = Padded(std::move(img.pixels), img.width, width, height);
    } else {
        numbers = Padded(MatchColours(img, a), img.width, width, height);
        KeepColourMap(nullptr, 0, a.planes, uint16_t(img.width));   // the adapter's own colours: nothing to warn of
        if (a.planes == 8 && !noshow) ShowPalette(MatchPalette());
    }

    thelbm->width = int16_t(width);
    thelbm->height = int16_t(height);
    thelbm->planes = a.planes;
    std::vector<uint8_t> screen = Convert(numbers, width, height, a.planes);

    if (img.alpha) {
        // The see-through colour has every bit set: 3, 15 or 255.
        const uint8_t clear = uint8_t(a.colours - 1);
        // The padding is opaque, as colour 0 of a drawn mask screen is.
        std::fill(numbers.begin(), numbers.end(), uint8_t(0));
        for (uint32_t y = 0; y < img.height; y++) {
            for (uint32_t x = 0; x < img.width; x++) {
                const size_t i = size_t(y) * img.width + x;
                const uint8_t alpha =
                    img.indexed ? (img.opacity.empty() ? 0xFF : img.opacity[i]) : img.pixels[4 * i + 3];
                numbers[size_t(y) * width + x] = alpha < 128 ? clear : 0;
            }
        }
        alphamask = Convert(numbers, width, height, a.planes);
        alphalbm = *thelbm;
    }
    return screen;
}
#else
std::vector<uint8_t> LoadPNG(const std::vector<uint8_t>&, LBMtype*) {
    PngStop(" is a PNG file, and this TILMAK is built without libpng: save it as an IFF ILBM or PBM file!");
}
#endif

bool AlphaMask(std::vector<uint8_t>& mask, LBMtype* thelbm) {
    if (alphamask.empty()) return false;
    mask = alphamask;
    *thelbm = alphalbm;
    return true;
}

void DropAlphaMask() {
    std::vector<uint8_t>().swap(alphamask);
    alphalbm = LBMtype{};
}

const std::vector<uint8_t>& MatchPalette() {
    if (!matchpaletteread) {
        matchpalette = ReadPaletteFile(paletteFile);
        matchpaletteread = true;
    }
    return matchpalette;
}

void ResetPngScreens() {
    DropAlphaMask();
    matchpalette.clear();
    matchpaletteread = false;
}

}  // namespace tilmak

/*
 * Keeps an in-memory model of the PC's display memory, plane registers and colour table, and turns
 * it into 320x200 RGB pixels. SetBiosMode comes first: the mode it stores decides whether A000
 * accesses reach the linear buffer or the four planes, and how DisplayToRGB decodes the result.
 * Drawing code then writes through the A000 and B800 functions, which wrap offsets to their
 * window. Mode sets, memory writes and palette loads raise displayChanges, so a rise in it shows
 * that the picture may have changed; register writes alone do not.
 */
#include "platform/display.h"

#include <cstring>

namespace tilmak::pc {

const uint32_t cgaPalette[4] = {0x000000, 0x55FFFF, 0xFF55FF, 0xFFFFFF};
const uint32_t egaPalette[16] = {0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA,
                                 0xAA5500, 0xAAAAAA, 0x555555, 0x5555FF, 0x55FF55, 0x55FFFF,
                                 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};

namespace {
struct DacTable {
    uint8_t c[256][3];
};

// The VGA BIOS default colours: the 16 EGA colours, a grey ramp, then nine
// runs of 24 hues (three intensities, three saturations each), then black.
constexpr DacTable MakeDefaultDAC() {
    // Zero-initialised because the runs below end at entry 32 + 8 * 24 + 23 = 247; entries 248 to
    // 255 stay black only through this.
    DacTable t{};
    constexpr uint8_t ega[16][3] = {{0, 0, 0},    {0, 0, 42},   {0, 42, 0},   {0, 42, 42},
                                    {42, 0, 0},   {42, 0, 42},  {42, 21, 0},  {42, 42, 42},
                                    {21, 21, 21}, {21, 21, 63}, {21, 63, 21}, {21, 63, 63},
                                    {63, 21, 21}, {63, 21, 63}, {63, 63, 21}, {63, 63, 63}};
    constexpr uint8_t grey[16] = {0, 5, 8, 11, 14, 17, 20, 24, 28, 32, 36, 40, 45, 50, 56, 63};
    constexpr uint8_t levels[9][5] = {
        {0, 16, 31, 47, 63}, {31, 39, 47, 55, 63}, {45, 49, 54, 58, 63},
        {0, 7, 14, 21, 28},  {14, 17, 21, 24, 28}, {20, 22, 24, 26, 28},
        {0, 4, 8, 12, 16},   {8, 10, 12, 14, 16},  {11, 12, 13, 15, 16}};
    // Hue wheel from blue over magenta, red, yellow, green and cyan back
    // towards blue, as steps 0..4 of red, green and blue.
    constexpr uint8_t wheel[24][3] = {
        {0, 0, 4}, {1, 0, 4}, {2, 0, 4}, {3, 0, 4}, {4, 0, 4}, {4, 0, 3}, {4, 0, 2}, {4, 0, 1},
        {4, 0, 0}, {4, 1, 0}, {4, 2, 0}, {4, 3, 0}, {4, 4, 0}, {3, 4, 0}, {2, 4, 0}, {1, 4, 0},
        {0, 4, 0}, {0, 4, 1}, {0, 4, 2}, {0, 4, 3}, {0, 4, 4}, {0, 3, 4}, {0, 2, 4}, {0, 1, 4}};
    for (int i = 0; i < 16; i++)
        for (int c = 0; c < 3; c++) t.c[i][c] = ega[i][c];
    for (int i = 0; i < 16; i++) t.c[16 + i][0] = t.c[16 + i][1] = t.c[16 + i][2] = grey[i];
    // The wheel gives a step, the run turns it into a 6-bit level: entry 33 is g 0, h 1, steps {1,
    // 0, 4}, so colour {16, 0, 63}.
    for (int g = 0; g < 9; g++)
        for (int h = 0; h < 24; h++)
            for (int c = 0; c < 3; c++) t.c[32 + g * 24 + h][c] = levels[g][wheel[h][c]];
    return t;
}
constexpr DacTable kDefaultDAC = MakeDefaultDAC();
}  // namespace

const uint8_t (&defaultDAC)[256][3] = kDefaultDAC.c;

static void DefaultDAC() { std::memcpy(dac, kDefaultDAC.c, sizeof dac); }

void SetBiosMode(int mode) {
    biosMode = mode;
    // All four planes take writes and reads come from plane 0, whatever the previous mode left
    // selected.
    seqMapMask = 0x0F;
    gcReadMap = 0;
    gcMode = 0;
    // A VGA BIOS reloads its colours at every mode set.
    DefaultDAC();
    // Only the chosen mode's own memory is cleared; the other buffers keep their contents.
    switch (mode) {
    case 0x03:  // text: blanks in light grey on black
        for (int i = 0; i < 0x8000; i += 2) {
            segB800[i] = ' ';
            segB800[i + 1] = 0x07;
        }
        break;
    case 0x04:
        std::memset(segB800, 0, sizeof segB800);
        break;
    case 0x0D:
        std::memset(planes, 0, sizeof planes);
        break;
    case 0x13:
        std::memset(vgaLinear, 0, sizeof vgaLinear);
        break;
    default:
        break;
    }
    displayChanges++;
}

void OutSequencer(uint8_t index, uint8_t value) {
    if (index == 2) seqMapMask = value & 0x0F;
}

void OutGraphics(uint8_t index, uint8_t value) {
    if (index == 4) gcReadMap = value & 3;
    if (index == 5) gcMode = value;
}

void WriteA000(uint32_t off, uint8_t value) {
    off &= 0xFFFF;
    if (biosMode == 0x13) {
        vgaLinear[off] = value;
    } else {
        // Write mode 0 with set/reset off and the bit mask at FFh: the byte
        // goes to every plane enabled in the map mask.
        for (int p = 0; p < 4; p++)
            if (seqMapMask & (1 << p)) planes[p][off] = value;
    }
    displayChanges++;
}

uint8_t ReadA000(uint32_t off) {
    off &= 0xFFFF;
    if (biosMode == 0x13) return vgaLinear[off];
    return planes[gcReadMap][off];
}

// Going through WriteA000 applies the mode and map mask to each byte, and raises displayChanges by
// count, where FillB800 raises it once.
void FillA000(uint32_t off, uint8_t value, uint32_t count) {
    for (uint32_t i = 0; i < count; i++) WriteA000(off + i, value);
}

void WriteB800(uint32_t off, uint8_t value) {
    segB800[off & 0x7FFF] = value;
    displayChanges++;
}

uint8_t ReadB800(uint32_t off) { return segB800[off & 0x7FFF]; }

void FillB800(uint32_t off, uint8_t value, uint32_t count) {
    for (uint32_t i = 0; i < count; i++) segB800[(off + i) & 0x7FFF] = value;
    displayChanges++;
}

// The format letter picks the fill, but the A000 fills still land according to biosMode, so the
// matching mode must already be set. For 'E' the map mask is opened first, since
// PaintMaskBackground leaves it narrowed.
void ClearGraphics(char format) {
    switch (format) {
    case 'C':
        FillB800(0, 0, 16384);
        break;
    case 'E':
        OutGraphics(5, 0);
        OutSequencer(2, 0x0F);
        FillA000(0, 0, 8000);
        break;
    case 'V':
        FillA000(0, 0, 64000);
        break;
    default:
        break;
    }
}

// Scales a 15-bit random value without reaching the upper end: 'E' gives 1 to 15, never black, and
// 'V' a multiple of 16 from 16 to 208 (r = 32767 gives (1 + 12) * 16).
int16_t MaskBackgroundColour(char format, uint16_t r) {
    r &= 0x7FFF;
    switch (format) {
    case 'E': return int16_t(1 + (int32_t(r) * 15) / 32768);
    case 'V': return int16_t((1 + (int32_t(r) * 13) / 32768) * 16);
    default: return 0;
    }
}

int16_t PaintMaskBackground(char format, uint16_t r) {
    const int16_t c = MaskBackgroundColour(format, r);
    switch (format) {
    case 'C':
        FillB800(0, 0xAA, 16384);
        break;
    case 'E':
        // Planes outside the map mask keep what they held: after a clear the
        // whole screen takes the colour.
        OutGraphics(5, 0);
        // The colour number serves as the map mask, so ones go only to the planes that make up
        // that colour. The mask stays set afterwards and limits later plane writes.
        OutSequencer(2, uint8_t(c));
        FillA000(0, 0xFF, 8000);
        break;
    case 'V':
        // Each band is 3840 / 320 = 12 rows, so rows 0 to 191 are painted; the highest colour is
        // 208 + 15 = 223.
        for (int k = 0; k < 16; k++) FillA000(uint32_t(k) * 3840, uint8_t(c + k), 3840);
        break;
    default:
        break;
    }
    return c;
}

// The table starts at the entry for first, three bytes each, and first must not be negative.
// Entries past 255 are dropped: first 250 with count 10 loads six.
void LoadDAC(int first, int count, const uint8_t* table) {
    for (int i = 0; i < count && first + i < 256; i++)
        for (int c = 0; c < 3; c++) dac[first + i][c] = table[i * 3 + c] & 0x3F;
    displayChanges++;
}

static uint32_t DacRGB(int i) {
    // Repeating the top bits in the low ones stretches 0..63 over the full 0..255: 63 becomes 255,
    // 21 becomes 85.
    auto six = [](uint8_t v) { return uint32_t((v << 2) | (v >> 4)); };
    return (six(dac[i][0]) << 16) | (six(dac[i][1]) << 8) | six(dac[i][2]);
}

std::vector<uint32_t> DisplayToRGB() {
    std::vector<uint32_t> px;
    // Text and unknown modes give an empty vector, so callers must check before indexing.
    if (biosMode != 0x04 && biosMode != 0x0D && biosMode != 0x13) return px;
    px.resize(320 * 200);
    for (int y = 0; y < 200; y++) {
        for (int x = 0; x < 320; x++) {
            uint32_t c = 0;
            if (biosMode == 0x04) {
                // Odd rows live 0x2000 bytes above even ones, four pixels to a byte, leftmost in
                // the high bits: x 5, y 3 reads offset 80 + 8192 + 1 and shifts by 4.
                uint8_t b = segB800[(y / 2) * 80 + (y % 2) * 0x2000 + x / 4];
                c = cgaPalette[(b >> (6 - 2 * (x % 4))) & 3];
            } else if (biosMode == 0x0D) {
                int idx = 0;
                // Plane p supplies bit p of the colour: a pixel set in planes 0 and 2 is colour 5.
                for (int p = 0; p < 4; p++)
                    if (planes[p][y * 40 + x / 8] & (0x80 >> (x % 8))) idx |= 1 << p;
                c = egaPalette[idx];
            } else {
                c = DacRGB(vgaLinear[y * 320 + x]);
            }
            px[y * 320 + x] = c;
        }
    }
    return px;
}

void ResetDisplay() {
    // Cleared here because setting mode 3 clears only the text memory.
    std::memset(planes, 0, sizeof planes);
    std::memset(vgaLinear, 0, sizeof vgaLinear);
    DefaultDAC();
    SetBiosMode(3);
    // Must come last, since SetBiosMode has just raised the count.
    displayChanges = 0;
}

}  // namespace tilmak::pc

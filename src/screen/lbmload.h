// Reading ILBM and PBM screen files into the adapter's layout.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/types.h"

namespace tilmak {

// Form type of the last file read (each thread's own: a screen may be
// decoded ahead on a helper thread; LoadLBM sets the main thread's).
inline thread_local char typestr[5];

// The largest block the reader takes for a file or a converted screen; a
// larger one counts as a failed allocation, as it would have in DOS memory.
inline constexpr uint32_t LBMMEMMAX = 64u << 20;
inline uint32_t lbmmemmax = LBMMEMMAX;

constexpr int ROWBUFSIZE = 1280;   // the row buffer of the conversions

// filename: a 64-byte buffer, completed in place (upper case, ".LBM").
// A file that begins with the PNG signature is read as a PNG screen
// (LoadPNG), whatever its name. missing: the hint of the stop when the file
// doesn't exist. An IFF screen takes the decode made ahead
// (screen/readahead.h) when it was made of the very bytes the file holds now.
std::vector<uint8_t> LoadLBM(char* filename, LBMtype* thelbm, std::string_view missing = {});

// Reads the file into startbuff and checks its form; the offset of "BMHD".
uint32_t SetupLBM(char* filename);

// The name as LoadLBM completes it: upper case, ".LBM" added when it has no
// dot; empty when it cannot be completed within 63 characters.
std::string CompleteName(std::string name);

// An IFF screen file's bytes decoded into the adapter's layout, without
// showing or stopping anything, so that a helper thread can do it. UseScreen
// does what showing and stopping the decode comes to, in the order LoadLBM
// has always done it.
struct DecodedScreen {
    std::string name;              // completed
    std::vector<uint8_t> file;     // the bytes decoded
    std::vector<uint8_t> screen;
    bool formRead = false;         // the form type was read (into form)
    char form[5] = {};
    bool header = false;           // the bitmap header was read (into lbm)
    LBMtype lbm{};
    bool palette = false;          // an 8-plane screen: dac goes to the display before the rows are read
    std::array<uint8_t, 768> dac{};
    std::vector<uint8_t> colourmap;   // for CheckColourMap
    int planes = 0;
    uint16_t pixelWidth = 0;       // the width before the padding to whole bytes
    bool failed = false;           // the stop the file comes to
    bool memoryShort = false;      // for want of memory then, which may differ at another time
    std::string message, hint;
};
DecodedScreen DecodeScreen(const std::string& name, std::vector<uint8_t> file);
std::vector<uint8_t> UseScreen(DecodedScreen& d, LBMtype* thelbm);
void GetChunkID(const uint8_t* buffer, char* tempstr);
uint64_t NextChunkID(const uint8_t* buffer);   // 8 + length, + 1 when odd

// Decodes `planes` ByteRun1 passes of at least bpwidth bytes each into the
// ROWBUFSIZE-byte row buffer. Bytes a run would put behind the row buffer are
// dropped; no conversion reads them. Returns the position behind the last
// byte read, or nullptr when the coded data reaches `end` first.
const uint8_t* Decompress(const uint8_t* buffer, const uint8_t* end, uint8_t* unpacked,
                          uint32_t bpwidth, int planes);

// The conversions; buffer..end is the file from the first byte of the BODY
// data on. Every row is checked against end before it is read.
void Do_CGA_Screen(const uint8_t* buffer, const uint8_t* end, int compress, int planes,
                   uint16_t width, uint16_t height, uint8_t* scrnmem);
void Do_EGA_Screen(const uint8_t* buffer, const uint8_t* end, int compress, int planes,
                   uint16_t width, uint16_t height, uint8_t* scrnmem);
void Do_MCGA_Screen(const uint8_t* buffer, const uint8_t* end, int compress,
                    uint16_t width, uint16_t height, uint8_t* scrnmem);

// Fails on what the conversions cannot read soundly: compression types other
// than 0 and 1, widths that padded to whole bytes pass 16 bits, rows too large
// for the row buffer. Each conversion calls it first.
void CheckRows(int compress, int planes, uint16_t width);

// Bytes of one plane row in the file: the width in bytes, kept to whole
// 16-bit words as IFF rows are.
uint32_t PlaneRowBytes(uint16_t width);

// Bytes of a PBM row in the file: the width kept to an even number, as IFF rows are.
uint32_t PbmRowBytes(uint16_t width);

// A width that is no multiple of 8 is read padded with colour 0 to the next
// one; the pixels of the last byte past the width are cleared (LastByteMask).
uint32_t PaddedWidth(uint16_t width);
uint8_t LastByteMask(uint16_t width);

// The hint of a screen whose planes are not the adapter's: what was found,
// what is needed, and how to get there.
std::string DepthHint(const std::string& file, int planes);

// For a file to be read that is not there as a regular file: when something
// else is there under its name, the stop saying what, head + " is a folder,
// not a <noun>!" or head + " is not a regular file!" (a FIFO, a device: never
// opened, so never waited on), with a hint on what reads names ("a screen").
// Returns when nothing is there.
void StopIfNotAFile(const std::string& head, const std::string& name, const std::string& noun,
                    const std::string& reads);

// The fault of the screen being decoded: "The ILBM screen '<name>'" + tail.
// The conversions and CheckRows fail through it; their callers in this
// folder make it the stop (DecodeScreen keeps it as the decode's).
[[noreturn]] void ScreenError(const std::string& tail);

// The screen just read (lbmscreen, not a mask screen) against the colours
// its numbers stand for in the game: the adapter's, or on VGA those of
// --palette. A map in that order, or one whose colours the game has none of
// under other numbers, leaves the numbers as they are (a CGA or EGA map
// not in the order warns of the first colour that differs). A map holding
// the game's colours under other numbers has its pixels taken by colour,
// with a note; then a colour the game lacks stops the run.
void CheckColourMap(char adapter);

// The completed name of the screen file being read or read last.
const std::string& ScreenName();

// The colour map CheckColourMap compares (up to 256 colours), the planes of
// its screen and its width before the padding.
void KeepColourMap(const uint8_t* rgb, size_t bytes, int planes, uint16_t width);
void ResetColourMap();

// PNG screens (pngload.cpp): a PNG file as a screen of the run's adapter,
// the converted bytes an IFF screen of the same colour numbers gives.
// Indexed pixels are the colour numbers; colours are matched exactly to the
// adapter's (VGA: to the palette of --palette=FILE). A stop names the file.
std::vector<uint8_t> LoadPNG(const std::vector<uint8_t>& file, LBMtype* thelbm);

// The mask screen the alpha of the last screen read gives (transparent
// below 128), in the bytes of a mask screen drawn in 3, 15 or 255 on 0;
// false, and mask untouched, when that screen had no alpha.
bool AlphaMask(std::vector<uint8_t>& mask, LBMtype* thelbm);
void DropAlphaMask();

// The palette --palette=FILE names, read once a run when a PNG of colours
// is loaded for VGA: 3 bytes an entry, up to 256 entries.
const std::vector<uint8_t>& MatchPalette();

// Reads a palette file: an ILBM or PBM (its CMAP), an indexed PNG (its
// PLTE), a GIMP .gpl, a JASC .pal, or 768 bytes of RGB. Stops naming the file.
std::vector<uint8_t> ReadPaletteFile(const std::string& name);

void ResetPngScreens();

// Back to the start-up state: no file being read, lbmmemmax as it starts.
void ResetScreen();

}  // namespace tilmak

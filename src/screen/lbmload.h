// Reading ILBM and PBM screen files into the adapter's layout.
#pragma once
#include <array>
#include <cstdint>
#include <string>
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
// Takes the decode made ahead (screen/readahead.h) when it was made of the
// very bytes the file holds now.
std::vector<uint8_t> LoadLBM(char* filename, LBMtype* thelbm);

// The name as LoadLBM completes it: upper case, ".LBM" added when it has no
// dot; empty when it cannot be completed within 63 characters.
std::string CompleteName(std::string name);
// Completes the name in place and reads the whole file; stops when it does
// not exist or cannot be read.
void ReadScreenFile(char* filename);

// A screen file's bytes decoded into the adapter's layout, without showing
// or stopping anything, so that a helper thread can do it. UseScreen does
// what showing and stopping the decode comes to, in the order LoadLBM has
// always done it.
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
// than 0 and 1, widths that are not whole bytes, rows too large for the row
// buffer. Each conversion calls it first.
void CheckRows(int compress, int planes, uint16_t width);

// Bytes of one plane row in the file: width / 8, kept to whole 16-bit words
// as IFF rows are (the same for the widths that are a multiple of 16).
uint32_t PlaneRowBytes(uint16_t width);

// The fault of the screen being decoded: "The ILBM screen '<name>'" + tail.
// The conversions and CheckRows fail through it; DecodeScreen, their only
// caller, keeps it as the decode's stop.
[[noreturn]] void ScreenError(const std::string& tail);

// A CGA or EGA screen just read whose colour map is not the adapter's own
// colours, in their order: a warning naming the first colour that differs.
void CheckColourMap(char adapter);

// Back to the start-up state: no file being read, lbmmemmax as it starts.
void ResetScreen();

}  // namespace tilmak

// The screen file reader: the IFF FORM, the bitmap header, the chunk walks
// to the palette and the body, and the ByteRun1 row decoder.
#include "screen/lbmload.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <new>

#include "core/location.h"
#include "core/runfiles.h"
#include "core/settings.h"
#include "core/stop.h"
#include "platform/display.h"
#include "platform/dosname.h"
#include "pngfile/pngread.h"
#include "screen/readahead.h"
#include "store/databuffer.h"

namespace tilmak {
namespace {

// The decode's own, so that a helper thread can decode a screen read ahead.
thread_local std::vector<uint8_t> startbuff;   // the whole screen file while it is read
thread_local std::string lbmname;              // its completed name, for the messages

// A fault of the file's bytes, carried out of the decode: LoadLBM makes it
// the stop, where the LOAD is.
struct ScreenFault {
    std::string message, hint;
};

[[noreturn]] void Fail(std::string message, std::string hint = {}) {
    throw ScreenFault{std::move(message), std::move(hint)};
}

thread_local bool memoryShort = false;   // an allocation failed for want of memory, not for its size

bool Allocate(std::vector<uint8_t>& block, uint64_t size) {
    if (size == 0 || size > lbmmemmax) return false;
    try {
        block.assign(size_t(size), 0);
    } catch (const std::bad_alloc&) {
        memoryShort = true;
        return false;
    }
    return true;
}

uint16_t Get16(const uint8_t* p) { return uint16_t((p[0] << 8) | p[1]); }
uint32_t Get32(const uint8_t* p) {
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
}

// The first chunk with the identifier id from the chunk at pos on, or 0 when
// the file ends first. A chunk counts only with its 8-byte head inside the file.
uint64_t FindChunk(uint64_t pos, const char* id) {
    char tempstr[5];
    while (pos + 8 <= startbuff.size()) {
        GetChunkID(startbuff.data() + pos, tempstr);
        if (std::strcmp(tempstr, id) == 0) return pos;
        pos += NextChunkID(startbuff.data() + pos);
    }
    return 0;
}

// What a file that is no IFF file looks like by its first bytes.
std::string FirstBytes() {
    const std::vector<uint8_t>& b = startbuff;
    auto starts = [&](std::initializer_list<int> head) {
        if (b.size() < head.size()) return false;
        size_t i = 0;
        for (int v : head)
            if (b[i++] != uint8_t(v)) return false;
        return true;
    };
    const char* kind = starts({0x89, 'P', 'N', 'G'})     ? "a PNG image"
                       : starts({'B', 'M'})              ? "a BMP image"
                       : starts({'G', 'I', 'F', '8'})    ? "a GIF image"
                       : starts({0xFF, 0xD8, 0xFF})      ? "a JPEG image"
                       : starts({'P'}) && b.size() > 1 && b[1] >= '1' && b[1] <= '7' ? "a netpbm image"
                       : starts({'R', 'I', 'F', 'F'})    ? "a RIFF file"
                                                         : nullptr;
    std::string hex;
    char byte[4];
    for (size_t i = 0; i < b.size() && i < 4; i++) {
        std::snprintf(byte, sizeof byte, i ? " %02X" : "%02X", b[i]);
        hex += byte;
    }
    std::string s = "'" + lbmname + "' begins with ";
    s += kind ? std::string("the bytes of ") + kind + " (" + hex + ")" : "the bytes " + hex;
    return s + ", not FORM: save the screen as an IFF ILBM or PBM file";
}

// HAM and Extra Half-Brite pixels are not colour numbers of the colour map:
// HAM codes change the colour of the pixel before, EHB's top plane halves a
// colour. An Amiga paint program says so in the CAMG chunk, anywhere before
// the BODY.
void CheckViewMode(uint64_t pos, uint64_t body) {
    constexpr uint32_t HAM = 0x800, EHB = 0x80;
    char tempstr[5];
    for (; pos < body && pos + 8 <= startbuff.size(); pos += NextChunkID(startbuff.data() + pos)) {
        GetChunkID(startbuff.data() + pos, tempstr);
        if (std::strcmp(tempstr, "CAMG") != 0 || Get32(startbuff.data() + pos + 4) < 4 ||
            pos + 12 > startbuff.size())
            continue;
        const uint32_t mode = Get32(startbuff.data() + pos + 8);
        if (!(mode & (HAM | EHB))) return;
        const bool ham = mode & HAM;
        const std::string what = ham ? "HAM" : "Extra Half-Brite";
        const std::string holds = ham ? "holds hold-and-modify codes, not colour numbers"
                                      : "has colours 32 to 63 as halves of 0 to 31, which its colour map lacks";
        Fail("The ILBM screen '" + lbmname + "' is in " + what + " mode!",
             "'" + lbmname + "' " + holds + "; save it again in plain colours (" +
                   std::to_string(Adapter().colours) + " for " + Adapter().name + ") or as PNG");
    }
}

}  // namespace

std::string DepthHint(const std::string& file, int planes) {
    const AdapterStruct& a = Adapter();
    std::string s = "'" + file + "' has " + std::to_string(planes) + " bitplane" + (planes == 1 ? "" : "s") +
                    " and " + a.article + " " + a.name + " screen has " + std::to_string(a.planes);
    if (planes < a.planes)
        return s + ": paint programs save only the planes the highest colour used needs; use colour " +
               std::to_string(a.colours - 1) + " once where nothing is grabbed, or save the screen as PNG";
    return s + ": save it in the " + a.name + "'s " + std::to_string(a.colours) +
           " colours (docs/screens.md: Drawing your screens)";
}

void StopIfNotAFile(const std::string& head, const std::string& name, const std::string& noun,
                    const std::string& reads) {
    const std::string host = pc::HostPath(name);
    std::string what;
    const pc::FileKind kind = pc::KindOf(host, &what);
    std::string spelled = name;
    std::replace(spelled.begin(), spelled.end(), '\\', '/');
    const std::string ondisk = host == spelled ? "" : " ('" + host + "' on disk)";
    if (kind == pc::FileKind::Folder)
        errout(head + " is a folder, not a " + noun + "!",
               ondisk.empty() ? std::string() : "'" + name + "' is the folder '" + host + "'");
    if (kind == pc::FileKind::Other)
        errout(head + " is not a regular file!", "'" + name + "'" + ondisk + " is " + what + "; " + reads +
                                                      " is read whole, and only from a regular file");
}

void ScreenError(const std::string& tail) { Fail("The ILBM screen '" + lbmname + "'" + tail); }

const std::string& ScreenName() { return lbmname; }

void CheckRows(int compress, int planes, uint16_t width) {
    if (compress != 0 && compress != 1)
        ScreenError(" uses compression type " + std::to_string(compress) + ". I only know 0 and 1!");
    // Rows are padded to whole bytes, and the padded width must still be a 16-bit one.
    if (PaddedWidth(width) > 0xFFFF)
        ScreenError(" is " + std::to_string(width) + " pixels wide. Padded to whole bytes, its rows would be " +
                    std::to_string(PaddedWidth(width)) + " pixels, more than I can hold!");
    bool chunky = planes == 8 && std::strcmp(typestr, "PBM ") == 0;
    uint32_t row = chunky ? PbmRowBytes(width) : uint32_t(planes) * PlaneRowBytes(width);
    // Coded rows are decoded into the row buffer, and 8-plane ILBM rows are
    // built in a pixel buffer of the same size.
    bool buffered = compress == 1 || (planes == 8 && !chunky);
    if (buffered && row > uint32_t(ROWBUFSIZE))
        ScreenError(" has rows of " + std::to_string(row) + " bytes. My row buffer only holds " +
                    std::to_string(ROWBUFSIZE) + "!");
}

uint32_t PlaneRowBytes(uint16_t width) { return (uint32_t(width) + 15) / 16 * 2; }
uint32_t PbmRowBytes(uint16_t width) { return (uint32_t(width) + 1) & ~1u; }
uint32_t PaddedWidth(uint16_t width) { return (uint32_t(width) + 7) & ~7u; }
uint8_t LastByteMask(uint16_t width) { return width % 8 ? uint8_t(0xFF00 >> (width % 8)) : 0xFF; }

void GetChunkID(const uint8_t* buffer, char* tempstr) {
    std::memcpy(tempstr, buffer, 4);
    tempstr[4] = 0;
}

uint64_t NextChunkID(const uint8_t* buffer) {
    // In 64 bits: a length near 4 GB must not wrap round to a step of 0.
    uint64_t n = Get32(buffer + 4);
    return 8 + n + (n & 1);
}

std::string CompleteName(std::string name) {
    // The name buffers hold 64 bytes.
    if (name.size() > 63) name.resize(63);
    for (char& c : name) c = char(std::toupper(static_cast<unsigned char>(c)));
    if (name.find('.') == std::string::npos) {
        if (name.size() + 4 > 63) return {};   // no such name can be completed, so none exists
        name += ".LBM";
    }
    return name;
}

namespace {

// Completes the name in place (upper case, ".LBM" when it has no dot) and
// records it; stops when it doesn't exist (missing: the hint). Its path.
std::string FindScreenFile(char* filename, std::string_view missing) {
    // The caller's buffer holds 64 bytes.
    size_t n = strnlen(filename, 63);
    filename[n] = 0;
    const std::string completed = CompleteName(filename);
    const bool fits = !completed.empty();
    if (fits)
        std::memcpy(filename, completed.c_str(), completed.size() + 1);
    else
        for (size_t i = 0; i < n; i++) filename[i] = char(std::toupper(static_cast<unsigned char>(filename[i])));
    lbmname = filename;

    if (!fits || !pc::FileExists(filename)) {
        if (fits) StopIfNotAFile("The ILBM file '" + lbmname + "'", lbmname, "screen file", "a screen");
        errout("The ILBM file '" + lbmname + "' doesn't exist!", missing);
    }
    std::string host = pc::HostPath(filename);
    RecordInput(host);
    return host;
}

// Why a block of size bytes could not be had: past the limit, or no memory.
std::string Limit(uint64_t size, const char* limit) {
    return std::to_string(size) + " bytes, " +
           (size > lbmmemmax ? "and I " + std::string(limit) + " of at most " + std::to_string(lbmmemmax) + " bytes"
                             : std::string("more than the memory free"));
}

// Reads the whole file, found already, into startbuff.
void ReadFoundFile(char* filename) {
    LoadWholeFile(filename, [](int32_t len) {
        if (len <= 0 || !Allocate(startbuff, uint64_t(len)))
            errout("Not enough memory to load ILBM file! Size=" + std::to_string(len),
                   "'" + lbmname + "' " +
                       (len <= 0 ? std::string("is empty (0 bytes)")
                                 : "is " + Limit(uint64_t(len), "read screen files")));
        return startbuff.data();
    });
}

// Why the converted screen of a header's size could not be had.
std::string ScreenSizeHint(uint16_t width, uint16_t height, int planes, uint64_t size) {
    const std::string file = "'" + lbmname + "' ";
    const std::string wxh = std::to_string(width) + "x" + std::to_string(height);
    if (width == 0 || height == 0)
        return file + "has a size of " + wxh + " in its BMHD chunk: a screen without pixels";
    if (planes == 0) return file + "has 0 bitplanes in its BMHD chunk: a screen without colours";
    return file + "gives its size as " + wxh + " with " + std::to_string(planes) + " bitplane" +
           (planes == 1 ? "" : "s") + " in its BMHD chunk: its screen would take " + Limit(size, "hold screens");
}

// The form of the file in startbuff; the offset of "BMHD".
uint32_t CheckForm(DecodedScreen& d) {
    // Identifiers that do not fit in the file count as different ones.
    char tempstr[5] = "";
    if (startbuff.size() >= 4) GetChunkID(startbuff.data(), tempstr);
    if (std::strcmp(tempstr, "FORM") != 0) Fail("This isn't an ILBM FORM format file!", FirstBytes());
    typestr[0] = 0;
    if (startbuff.size() >= 12) GetChunkID(startbuff.data() + 8, typestr);
    std::memcpy(d.form, typestr, sizeof d.form);
    d.formRead = true;
    if (std::strcmp(typestr, "ILBM") != 0 && std::strcmp(typestr, "PBM ") != 0)
        Fail("This isn't an ILBM format file!", "'" + lbmname + "' is an IFF FORM of type '" + typestr +
                                                    "', not ILBM or PBM");
    tempstr[0] = 0;
    if (startbuff.size() >= 16) GetChunkID(startbuff.data() + 12, tempstr);
    if (std::strcmp(tempstr, "BMHD") != 0) Fail("What kind of ILBM is this? There's no BMHD chunk!");
    return 12;
}

void Decode(DecodedScreen& d) {
    uint32_t p = CheckForm(d);
    if (startbuff.size() < p + 19) ScreenError(" ends inside its BMHD chunk!");
    const uint8_t* bmhd = startbuff.data() + p;
    uint16_t width = Get16(bmhd + 8);
    uint16_t height = Get16(bmhd + 10);
    int planes = bmhd[16];
    if (bmhd[17] != 0)
        Fail("The ILBM screen '" + lbmname + "' is in STENCIL mode!\nGo back into DeluxePaint and turn it off!");
    int compress = bmhd[18];

    // The screen is held padded to whole bytes; the grabbers see the padded width.
    d.lbm.width = int16_t(PaddedWidth(width));
    d.lbm.height = int16_t(height);
    d.lbm.planes = int16_t(planes);
    d.header = true;

    // Taken in 64 bits: a product that would wrap in 32 is simply too large.
    std::vector<uint8_t>& screen = d.screen;
    const uint64_t size = uint64_t(PaddedWidth(width) / 8) * height * uint64_t(planes);
    if (!Allocate(screen, size))
        Fail("Not enough memory for loading the ILBM screen '" + lbmname + "'!",
             ScreenSizeHint(width, height, planes, size));

    uint64_t cmap = FindChunk(p, "CMAP");
    if (!cmap) ScreenError(" has no CMAP chunk!");
    uint64_t body = FindChunk(cmap, "BODY");
    if (!body) ScreenError(" has no BODY chunk behind its CMAP!");
    CheckViewMode(p, body);

    const uint8_t* end = startbuff.data() + startbuff.size();
    const uint8_t* rows = startbuff.data() + body + 8;
    switch (planes) {
        case 2:
            Do_CGA_Screen(rows, end, compress, planes, width, height, screen.data());
            break;
        case 4:
            Do_EGA_Screen(rows, end, compress, planes, width, height, screen.data());
            break;
        case 8: {
            CheckRows(compress, planes, width);   // before the palette reaches the display
            // Shifted in a copy: the file's own bytes stay as read, and a
            // short CMAP leaves the colours it lacks black.
            uint64_t have = std::min<uint64_t>(Get32(startbuff.data() + cmap + 4), startbuff.size() - (cmap + 8));
            have = std::min<uint64_t>(have, 768) / 3 * 3;
            for (uint64_t i = 0; i < have; i++) d.dac[i] = uint8_t(startbuff[cmap + 8 + i] >> 2);
            d.palette = true;
            Do_MCGA_Screen(rows, end, compress, width, height, screen.data());
            break;
        }
        default:
            Fail("This screen has " + std::to_string(planes) + " bitplanes. I don't unnerstand that sorta stuff.",
                 DepthHint(lbmname, planes));
    }

    const uint64_t mapbytes = std::min<uint64_t>(Get32(startbuff.data() + cmap + 4), startbuff.size() - (cmap + 8));
    d.colourmap.assign(startbuff.begin() + long(cmap + 8),
                       startbuff.begin() + long(cmap + 8 + std::min<uint64_t>(mapbytes, 768)));
    d.planes = planes;
    d.pixelWidth = width;
}

}  // namespace

DecodedScreen DecodeScreen(const std::string& name, std::vector<uint8_t> file) {
    DecodedScreen d;
    d.name = name;
    lbmname = name;
    startbuff = std::move(file);
    memoryShort = false;
    try {
        Decode(d);
    } catch (const ScreenFault& f) {
        d.failed = true;
        d.memoryShort = memoryShort;
        d.message = f.message;
        d.hint = f.hint;
        d.screen.clear();
    }
    d.file = std::move(startbuff);
    std::vector<uint8_t>().swap(startbuff);
    return d;
}

std::vector<uint8_t> UseScreen(DecodedScreen& d, LBMtype* thelbm) {
    if (d.formRead) std::memcpy(typestr, d.form, sizeof d.form);
    if (d.header) {
        thelbm->width = d.lbm.width;
        thelbm->height = d.lbm.height;
        thelbm->planes = d.lbm.planes;
    }
    if (d.palette && !noshow) pc::LoadDAC(0, 256, d.dac.data());
    if (d.failed) errout(d.message, d.hint);
    KeepColourMap(d.colourmap.data(), d.colourmap.size(), d.planes, d.pixelWidth);
    return std::move(d.screen);
}

namespace {

// Completes the name, reads the whole file into startbuff.
void ReadScreenFile(char* filename, std::string_view missing) {
    FindScreenFile(filename, missing);
    ReadFoundFile(filename);
}

}  // namespace

uint32_t SetupLBM(char* filename) {
    ReadScreenFile(filename, {});
    DecodedScreen d;
    try {
        return CheckForm(d);
    } catch (const ScreenFault& f) {
        errout(f.message, f.hint);
    }
}

std::vector<uint8_t> LoadLBM(char* filename, LBMtype* thelbm, std::string_view missing) {
    const std::string host = FindScreenFile(filename, missing);
    DropAlphaMask();
    DecodedScreen d;
    // Taken unread: the file is the one decoded ahead, and no PNG.
    if (TakeUnchanged(lbmname, host, &d)) return UseScreen(d, thelbm);
    ReadFoundFile(filename);
    // Read by what it holds, whatever its name says.
    if (pngfile::IsPng(startbuff.data(), startbuff.size())) {
        std::vector<uint8_t> file;
        file.swap(startbuff);
        try {
            return LoadPNG(file, thelbm);
        } catch (const ScreenFault& f) {
            errout(f.message, f.hint);   // from the conversions it shares
        }
    }
    if (!TakeReadAhead(lbmname, startbuff, &d)) d = DecodeScreen(lbmname, std::move(startbuff));
    std::vector<uint8_t>().swap(startbuff);
    return UseScreen(d, thelbm);
}

namespace {

// Copies of 16 bytes a step for the runs that are not the row's last: the
// bytes a step puts past the run lie where later runs of the row write, so
// what the row buffer holds in the end is the same as with exact copies.
constexpr uint32_t STEP = 16;

void CopySteps(uint8_t* to, const uint8_t* from, uint32_t n) {
    for (uint32_t i = 0; i < n; i += STEP) std::memcpy(to + i, from + i, STEP);
}

void FillSteps(uint8_t* to, uint8_t value, uint32_t n) {
    uint8_t block[STEP];
    std::memset(block, value, STEP);
    for (uint32_t i = 0; i < n; i += STEP) std::memcpy(to + i, block, STEP);
}

}  // namespace

const uint8_t* Decompress(const uint8_t* buffer, const uint8_t* end, uint8_t* unpacked, uint32_t bpwidth,
                          int planes) {
    uint32_t out = 0;   // bytes of the row so far, kept or dropped
    auto room = [&](uint32_t n) { return out >= uint32_t(ROWBUFSIZE) ? 0u : std::min(n, ROWBUFSIZE - out); };
    for (int pass = 0; pass < planes; pass++) {
        uint32_t count = 0;
        // The least the row will hold behind out once every pass is full.
        const uint64_t later = uint64_t(planes - 1 - pass) * bpwidth;
        do {
            if (buffer >= end) return nullptr;
            uint8_t c = *buffer++;
            if (c == 128) continue;
            const bool literal = c < 128;
            const uint32_t n = literal ? c + 1u : 257u - c;
            const uint32_t read = literal ? n : 1;
            if (uint32_t(end - buffer) < read) return nullptr;
            const uint64_t rest = later + (count < bpwidth ? bpwidth - count : 0);
            const uint32_t steps = (n + STEP - 1) / STEP * STEP;
            if (out + steps <= uint32_t(ROWBUFSIZE) && out + steps < out + rest &&
                uint32_t(end - buffer) >= (literal ? steps : 1)) {
                if (literal)
                    CopySteps(unpacked + out, buffer, n);
                else
                    FillSteps(unpacked + out, *buffer, n);
            } else if (uint32_t k = room(n)) {
                if (literal)
                    std::memcpy(unpacked + out, buffer, k);
                else
                    std::memset(unpacked + out, *buffer, k);
            }
            buffer += read;
            out += n;
            count += n;
        } while (count < bpwidth);
    }
    return buffer;
}

void ResetScreen() {
    EndReadAhead();   // before lbmmemmax changes: the thread reads it
    std::memset(typestr, 0, sizeof typestr);
    std::vector<uint8_t>().swap(startbuff);
    ResetColourMap();
    lbmname.clear();
    lbmmemmax = LBMMEMMAX;
    racySlack = RACYSLACK;
    ResetPngScreens();
}

}  // namespace tilmak

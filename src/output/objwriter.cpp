// Wrenlet: a file as a linkable 16-bit OMF object module, its bytes the
// contents of one data segment with a public label at offset 0.
#include <cstdio>
#include <cstring>
#include <new>

#include "core/console.h"
#include "core/littleendian.h"
#include "core/settings.h"
#include "core/state.h"
#include "core/stop.h"
#include "output/finish.h"
#include "output/headers.h"
#include "store/commit.h"
#include "store/databuffer.h"

namespace tilmak {

namespace {

const uint8_t THEADR[17] = {0x80, 0x0E, 0x00, 0x0C, ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', 0x00};
const uint8_t COMENT[18] = {0x88, 0x00, 0x00, 0x00, 0x00, 'W', 'r', 'e', 'n', 'l', 'e', 't', ' ', 'v', '1', '.', '1', 0x00};
const uint8_t LNAMES[42] = {0x96, 0x00, 0x00, 6,   'D', 'G', 'R', 'O', 'U', 'P', 5,   '_', 'D', 'A',
                            'T',  'A',  4,    'D', 'A', 'T', 'A', 0,   5,   '_', 'T', 'E', 'X', 'T',
                            4,    'C',  'O',  'D', 'E', 8,   'F', 'A', 'R', '_', 'D', 'A', 'T', 'A'};
const uint8_t SEGDEF[3][9] = {
    {0x98, 0x07, 0x00, 0x48, 0x00, 0x00, 0x02, 0x03, 0x04},  // _DATA, class DATA
    {0x98, 0x07, 0x00, 0x48, 0x00, 0x00, 0x05, 0x06, 0x04},  // _TEXT, class CODE
    {0x98, 0x07, 0x00, 0x60, 0x00, 0x00, 0x08, 0x07, 0x04},  // the far name, class FAR_DATA
};
const uint8_t GRPDEF[7] = {0x9A, 0x04, 0x00, 0x01, 0xFF, 0x01, 0x61};
const uint8_t MODEND[5] = {0x8A, 0x02, 0x00, 0x00, 0x74};
constexpr uint32_t BLOCK = 1024;

struct Module {
    std::vector<uint8_t> b;
    size_t record = 0;
    void begin(uint8_t type) {
        record = b.size();
        b.push_back(type);
        b.push_back(0);
        b.push_back(0);
    }
    void put(uint8_t v) { b.push_back(v); }
    void word(uint32_t v) { Append16LE(b, uint16_t(v)); }
    void name(const std::string& s) {
        b.push_back(uint8_t(s.size()));
        b.insert(b.end(), s.begin(), s.end());
    }
    // Length field and the checksum that makes the record sum to 0.
    void end() {
        uint32_t len = uint32_t(b.size() - record - 3 + 1);
        Put16LE(&b[record + 1], uint16_t(len));
        uint8_t sum = 0;
        for (size_t i = record; i < b.size(); i++) sum = uint8_t(sum + b[i]);
        b.push_back(uint8_t(0x100 - sum));
    }
    void raw(const uint8_t* p, size_t n) { b.insert(b.end(), p, p + n); }
};

size_t ModuleSize(uint32_t len, const std::string& publicname, segtype whichseg, const std::string& farname) {
    size_t blocks = (len + BLOCK - 1) / BLOCK;
    size_t n = sizeof THEADR + sizeof COMENT + sizeof LNAMES + 1 + 10 + (10 + publicname.size()) + blocks * 7 +
               len + sizeof MODEND;
    if (whichseg == FARDATA)
        n += 1 + farname.size();
    else
        n += sizeof GRPDEF;
    return n;
}

}  // namespace

std::vector<uint8_t> BuildModule(const std::string& modname, const uint8_t* data, uint32_t len,
                                 const std::string& publicname, segtype whichseg, const std::string& farname) {
    // The segment length is a 16-bit field and the module is assembled in a
    // 64 KB work area; names are counted strings of at most 255 characters.
    if (len > 0xFFFF || publicname.size() > 255 || farname.size() > 255 ||
        ModuleSize(len, publicname, whichseg, farname) > OBJWORKAREA)
        return {};
    Module m;
    m.b.reserve(ModuleSize(len, publicname, whichseg, farname));

    // THEADR: the template's length and zero checksum stay as they are.
    m.raw(THEADR, sizeof THEADR);
    for (size_t i = 0; i < 12 && i < modname.size(); i++) m.b[4 + i] = uint8_t(modname[i]);

    m.begin(COMENT[0]);
    m.raw(COMENT + 3, sizeof COMENT - 4);
    m.end();

    m.begin(LNAMES[0]);
    m.raw(LNAMES + 3, sizeof LNAMES - 3);
    if (whichseg == FARDATA) m.name(farname);
    m.end();

    m.begin(SEGDEF[whichseg][0]);
    m.put(SEGDEF[whichseg][3]);
    m.word(len);
    m.raw(SEGDEF[whichseg] + 6, 3);
    m.end();

    if (whichseg != FARDATA) m.raw(GRPDEF, sizeof GRPDEF);

    // PUBDEF: no group is defined for a far segment, so its group index is 0.
    m.begin(0x90);
    m.put(whichseg == FARDATA ? 0x00 : 0x01);
    m.put(0x01);
    m.name(publicname);
    m.word(0);
    m.put(0x00);
    m.end();

    for (uint32_t at = 0; at < len; at += BLOCK) {
        uint32_t n = len - at < BLOCK ? len - at : BLOCK;
        m.begin(0xA0);
        m.put(0x01);
        m.word(at);
        m.raw(data + at, n);
        m.end();
    }

    m.raw(MODEND, sizeof MODEND);
    return m.b;
}

int16_t Wrenlet(const char* filename, const char* destfilename, const char* publicname, segtype whichseg,
                const char* farname) {
    // The header and dictionary files of the package being written.
    const std::string input = ReadNew(filename);
    std::FILE* f = std::fopen(input.c_str(), "rb");
    if (!f) return -1;
    std::fseek(f, 0, SEEK_END);
    long len = std::ftell(f);
    std::fclose(f);
    if (len < 0) return -1;
    if (len > 65536) return -2;
    if (ModuleSize(uint32_t(len), publicname, whichseg, farname) > OBJWORKAREA || len > 0xFFFF) return -3;

    std::vector<uint8_t> bytes, module;
    try {
        bytes.assign(size_t(len) + 1, 0);
        if (len > 0) LoadFile(input.c_str(), bytes.data(), 0, int32_t(len));
        module = BuildModule(filename, bytes.data(), uint32_t(len), publicname, whichseg, farname);
    } catch (const std::bad_alloc&) {
        errout("No memory to create OBJ!");
    }
    if (module.empty()) return -3;
    SaveFile(NewName(destfilename).c_str(), module.data(), int32_t(module.size()), 0);
    return 0;
}

void CreateOBJs() {
    if (!genobj) return;
    const std::string L(1, format);
    const std::string E(ext, strnlen(ext, sizeof ext));
    // The header file as the output stage named it; the same rule when it has not.
    std::string head(headname, strnlen(headname, sizeof headname));
    if (head.empty()) {
        head = L + "GAHEAD." + E;
        if (head.size() > 12) head.resize(12);
    }

    auto fail = [](int16_t r, const std::string& input, const char* message) {
        if (r == -3) {
            errout("ERROR: " + input + " is too big to become an OBJ module!");
        }
        if (r < 0) errout(message);
    };
    fail(Wrenlet(head.c_str(), (E + L + "HEAD.OBJ").c_str(), ("_" + L + "GAhead").c_str(), FARDATA,
                 (L + "GA_grafixheader").c_str()),
         head, "Error making Header OBJ file!");
    const std::string dict = L + "GADICT." + E;
    fail(Wrenlet(dict.c_str(), (E + L + "DICT.OBJ").c_str(), ("_" + L + "GAdict").c_str(), DATA, ""), dict,
         "Error making Dictionary OBJ file!");
    gotoxy(2, 19);
    cprintf("OBJ files created.\n");
}

}  // namespace tilmak

// CreateHeaders: the C header and the assembler include that name every
// chunk, lump and kind of the graphics file.
#include "output/headers.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

#include "core/settings.h"
#include "core/state.h"
#include "core/stop.h"
#include "grab/primitives.h"
#include "output/finish.h"
#include "store/commit.h"

namespace tilmak {

namespace {

struct Text {
    std::string s;
    void put(const char* fmt, ...) __attribute__((format(printf, 2, 3))) {
        va_list a, b;
        va_start(a, fmt);
        va_copy(b, a);
        int n = std::vsnprintf(nullptr, 0, fmt, a);
        va_end(a);
        std::string piece(size_t(n) + 1, '\0');
        std::vsnprintf(piece.data(), piece.size(), fmt, b);
        va_end(b);
        piece.resize(size_t(n));
        s += piece;
    }
};

// Written as a DOS text file: every line feed becomes CR LF.
void WriteText(const std::string& name, const std::string& text) {
    const std::string file = NewName(name);
    std::remove(file.c_str());
    std::FILE* f = std::fopen(file.c_str(), "wb");
    if (!f) {
        errout("Couldn't create '" + name + "'!");
    }
    std::string out;
    out.reserve(text.size() + text.size() / 16);
    for (char c : text) {
        if (c == '\n') out += '\r';
        out += c;
    }
    // A file cut short (full disk) must not pass for a complete one.
    errno = 0;
    bool whole = std::fwrite(out.data(), 1, out.size(), f) == out.size();
    int err = errno;
    if (std::fclose(f) != 0 && whole) {
        whole = false;
        err = errno;
    }
    if (!whole) {
        errout("Couldn't write '" + name + "': " + std::strerror(err ? err : ENOSPC) + "!");
    }
}

std::string Now() {
    std::time_t t = std::time(nullptr);
    std::tm local{};
    localtime_r(&t, &local);
    return TimeText(local);
}

std::string Ext() { return std::string(ext, strnlen(ext, sizeof ext)); }

int32_t First(int d) { return Data[d].offset; }

std::string Tabs(size_t length) {
    int n = (39 - int(length)) / 8;
    return std::string(n > 0 ? size_t(n) : 0, '\t');
}

struct Block {
    const std::vector<char>* names;
    int count;
    int32_t first;
    const char* suffix;
    bool lumps;  // lump comments are looked for
};

std::vector<Block> Blocks() {
    return {
        {&PicNames, Data[8].num, First(8), "PIC", true},
        {&PicMNames, Data[9].num, First(9), "PICM", true},
        {&SpriteNames, Data[10].num, First(10), "SPR", true},
        {&MiscNames, NumMisc, First(7) + Data[7].num, "", false},
    };
}

std::string EnumName(const Block& b, int i) {
    size_t at = size_t(i) * NAMELEN;
    std::string name;
    if (b.names->size() >= at + NAMELEN) name.assign(b.names->data() + at, strnlen(b.names->data() + at, NAMELEN));
    return name + b.suffix;
}

// A lump's name, cut at its line end; the entry itself is cut too.
std::string LumpName(int k) {
    if (ChunkNames.size() < size_t(k + 1) * LUMPNAMELEN) return std::string();
    char* entry = ChunkNames.data() + k * LUMPNAMELEN;
    entry[LUMPNAMELEN - 1] = 0;
    if (char* cr = std::strchr(entry, '\r')) *cr = 0;
    return entry;
}

int LumpStart(int k) { return int16_t(ChunkStart[k] + First(ChunkType[k])); }
int LumpEnd(int k) { return int16_t(ChunkEnd[k] + First(ChunkType[k])); }

struct Line {
    const char* h;
    const char* equ;
    int32_t value;
};

std::vector<Line> CountLines() {
    return {
        {"#define NUMCHUNKS    ", "NUMCHUNKS\t=\t", int16_t(numall)},
        {"#define NUMFONT      ", "NUMFONT  \t=\t", int16_t(Data[0].num)},
        {"#define NUMFONTM     ", "NUMFONTM  \t=\t", int16_t(Data[1].num)},
        {"#define NUMPICS      ", "NUMPICS  \t=\t", int16_t(Data[8].num)},
        {"#define NUMPICM      ", "NUMPICM  \t=\t", int16_t(Data[9].num)},
        {"#define NUMSPRITES   ", "NUMSPRITES  \t=\t", int16_t(Data[10].num)},
        {"#define NUMTILE8     ", "NUMTILE8  \t=\t", int16_t(Data[2].num)},
        {"#define NUMTILE8M    ", "NUMTILE8M  \t=\t", int16_t(Data[3].num)},
        {"#define NUMTILE16    ", "NUMTILE16  \t=\t", int16_t(Data[4].num)},
        {"#define NUMTILE16M   ", "NUMTILE16M  \t=\t", int16_t(Data[5].num)},
        {"#define NUMTILE32    ", "NUMTILE32  \t=\t", int16_t(Data[6].num)},
        {"#define NUMTILE32M   ", "NUMTILE32M  \t=\t", int16_t(Data[7].num)},
        {"#define NUMEXTERNS   ", "NUMEXTERN  \t=\t", NumMisc},
    };
}

std::vector<Line> SpecialLines() {
    std::vector<Line> all;
    int16_t next = 0;
    auto add = [&](bool present, const char* h, const char* equ) {
        if (present) all.push_back({h, equ, next++});
    };
    add(Data[8].num > 0, "#define STRUCTPIC    ", "STRUCTPIC  \t=\t");
    add(Data[9].num > 0, "#define STRUCTPICM   ", "STRUCTPICM  \t=\t");
    add(Data[10].num > 0, "#define STRUCTSPRITE ", "STRUCTSPRITE  \t=\t");
    add(bit && T8whichbit > 0, "#define T8MBITARRAY  ", "T8MBITARRAY   \t=\t");
    add(bit && T16whichbit > 0, "#define T16MBITARRAY ", "T16MBITARRAY  \t=\t");
    add(bit && T32whichbit > 0, "#define T32MBITARRAY ", "T32MBITARRAY  \t=\t");
    return all;
}

std::vector<Line> StartLines() {
    return {
        {"#define STARTFONT    ", "STARTFONT  \t=\t", First(0)},
        {"#define STARTFONTM   ", "STARTFONTM  \t=\t", First(1)},
        {"#define STARTPICS    ", "STARTPICS  \t=\t", First(8)},
        {"#define STARTPICM    ", "STARTPICM  \t=\t", First(9)},
        {"#define STARTSPRITES ", "STARTSPRITES  \t=\t", First(10)},
        {"#define STARTTILE8   ", "STARTTILE8  \t=\t", First(2)},
        {"#define STARTTILE8M  ", "STARTTILE8M  \t=\t", First(3)},
        {"#define STARTTILE16  ", "STARTTILE16  \t=\t", First(4)},
        {"#define STARTTILE16M ", "STARTTILE16M  \t=\t", First(5)},
        {"#define STARTTILE32  ", "STARTTILE32  \t=\t", First(6)},
        {"#define STARTTILE32M ", "STARTTILE32M  \t=\t", First(7)},
        {"#define STARTEXTERNS ", "STARTEXTERN  \t=\t", First(7) + Data[7].num},
    };
}

std::string CHeader() {
    Text t;
    t.put("//////////////////////////////////////\n");
    t.put("//\n");
    t.put("// Graphics .H file for .%s\n", Ext().c_str());
    t.put("// TILMAK-ed on %s", Now().c_str());
    t.put("//\n");
    t.put("//////////////////////////////////////\n\n");

    t.put("typedef enum {\n");
    int lump = 0;
    std::vector<Block> blocks = Blocks();
    for (size_t b = 0; b < blocks.size(); b++) {
        for (int i = 0; i < blocks[b].count; i++) {
            const int chunk = int16_t(blocks[b].first + i);
            if (blocks[b].lumps && lump < whichchunk && LumpStart(lump) == chunk) {
                t.put("\t\t// Lump Start\n");
                lump++;
            }
            std::string name = EnumName(blocks[b], i);
            if (i == 0) {
                t.put("\t\t%s=%d,\n", name.c_str(), chunk);
            } else {
                name += ',';
                if (name.size() < 37) name.resize(37, ' ');
                t.put("\t\t%s// %d\n", name.c_str(), chunk);
            }
        }
        if (b + 1 < blocks.size()) t.put("\n");
    }
    t.put("\t\tENUMEND\n\t     } graphicnums;\n");
    t.put("\n");

    t.put("//\n// Data LUMPs\n//\n");
    for (int k = 0; k < whichchunk; k++) {
        std::string s = LumpName(k) + "_LUMP_START";
        t.put("#define %s%d\n", (s + Tabs(s.size())).c_str(), LumpStart(k));
        std::string e = LumpName(k) + "_LUMP_END";
        t.put("#define %s%d\n\n", (e + Tabs(e.size())).c_str(), LumpEnd(k));
    }
    t.put("\n");

    t.put("//\n// Amount of each data item\n//\n");
    for (const Line& l : CountLines()) t.put("%s%d\n", l.h, int(l.value));
    t.put("//\n// File offsets for data items\n//\n");
    std::vector<Line> special = SpecialLines();
    for (const Line& l : special) t.put("%s%d\n", l.h, int(l.value));
    if (!special.empty()) t.put("\n");
    for (const Line& l : StartLines()) t.put("%s%ld\n", l.h, long(l.value));
    t.put("\n");
    t.put("//\n");
    t.put("// Thank you for using TILMAK!\n");
    t.put("//\n");
    return t.s;
}

std::string AsmInclude() {
    Text t;
    t.put(";=====================================\n");
    t.put(";\n");
    t.put("; Graphics .EQU file for .%s\n", Ext().c_str());
    t.put("; TILMAK-ed on %s", Now().c_str());
    t.put(";\n");
    t.put(";=====================================\n\n");

    for (const Block& b : Blocks()) {
        for (int i = 0; i < b.count; i++) {
            std::string name = EnumName(b, i);
            t.put("%s=\t%d\n", (name + Tabs(name.size())).c_str(), int(int16_t(b.first + i)));
        }
        t.put("\n");
    }
    for (int k = 0; k < whichchunk; k++) {
        std::string s = LumpName(k) + "_LUMP_START";
        t.put("%s=\t%d\n", (s + Tabs(s.size())).c_str(), LumpStart(k));
        std::string e = LumpName(k) + "_LUMP_END";
        t.put("%s=\t%d\n\n", (e + Tabs(e.size())).c_str(), LumpEnd(k));
    }
    t.put("\n");

    t.put(";\n; Amount of each data item\n;\n");
    for (const Line& l : CountLines()) t.put("%s%d\n", l.equ, int(l.value));
    t.put(";\n; File offsets for data items\n;\n");
    std::vector<Line> special = SpecialLines();
    for (const Line& l : special) t.put("%s%d\n", l.equ, int(l.value));
    if (!special.empty()) t.put("\n");
    for (const Line& l : StartLines()) t.put("%s%ld\n", l.equ, long(l.value));
    t.put("\n");
    t.put(";\n");
    t.put("; Thank you for using TILMAK!\n");
    t.put(";\n");
    return t.s;
}

}  // namespace

std::string TimeText(const std::tm& t) {
    static const char* const days[7] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static const char* const months[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                           "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    char buf[64];
    std::snprintf(buf, sizeof buf, "%s %s %02d %02d:%02d:%02d %4d\n", days[((t.tm_wday % 7) + 7) % 7],
                  months[((t.tm_mon % 12) + 12) % 12], t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec,
                  t.tm_year + 1900);
    return buf;
}

std::string HeaderSourceName(const char* suffix) {
    // The first three characters of the extension; a shorter one is taken
    // as it stands, so the two files keep their own suffixes.
    std::string e = Ext();
    if (e.size() > 3) e.resize(3);
    return std::string("GFX") + format + "_" + e + suffix;
}

void CreateHeaders() {
    // The .H file is complete and closed before the .EQU file is begun.
    WriteText(HeaderSourceName(".H"), CHeader());
    WriteText(HeaderSourceName(".EQU"), AsmInclude());
}

}  // namespace tilmak

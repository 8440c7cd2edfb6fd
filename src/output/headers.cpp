// CreateHeaders: the C header and the assembler include that name every
// chunk, lump and kind of the graphics file.
#include "output/headers.h"

#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/kinds.h"
#include "core/location.h"
#include "core/settings.h"
#include "core/state.h"
#include "core/stop.h"
#include "output/finish.h"
#include "store/commit.h"
#include "store/databuffer.h"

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
    const int fd = OpenNew(file);
    if (fd < 0) {
        errout("Couldn't create '" + name + "'!", OutPath(name) + ": " + std::strerror(-fd));
    }
    std::string out;
    out.reserve(text.size() + text.size() / 16);
    for (char c : text) {
        if (c == '\n') out += '\r';
        out += c;
    }
    // A file cut short (full disk) must not pass for a complete one.
    int err = WriteFully(fd, out);
    if (::close(fd) != 0 && !err && errno != EINTR) err = errno;
    if (err) {
        errout("Couldn't write '" + name + "': " + std::strerror(err) + "!");
    }
}

std::string Now() { return RunTimeText(std::getenv("SOURCE_DATE_EPOCH"), std::time(nullptr)); }

std::string Ext() { return std::string(ext, strnlen(ext, sizeof ext)); }

int32_t First(int d) { return Data[d].offset; }

std::string Tabs(size_t length) {
    int n = (39 - int(length)) / 8;
    return std::string(n > 0 ? size_t(n) : 0, '\t');
}

// The two header sources say the same in two languages: their comment mark,
// their rule lines and how they state a value differ, nothing else does.
struct Dialect {
    const char* suffix;   // of the file name, and named in its banner
    const char* comment;
    const char* rule;     // the banner's first and last line
    bool c;               // C: the enumeration, #define; else assembler equates
};
constexpr Dialect CDIALECT{".H", "//", "//////////////////////////////////////", true};
constexpr Dialect ASMDIALECT{".EQU", ";", ";=====================================", false};

// The named chunks: pictures, masked pictures, sprites, external data.
struct Block {
    const std::vector<char>* names;
    int count;
    int32_t first;
    const char* suffix;
    bool lumps;  // lump comments are looked for
    NameKind kind;
};

std::vector<Block> Blocks() {
    return {
        {&PicNames, Data[PICDATA].num, First(PICDATA), "PIC", true, NameKind::PIC},
        {&PicMNames, Data[PICMDATA].num, First(PICMDATA), "PICM", true, NameKind::PICM},
        {&SpriteNames, Data[SPRITEDATA].num, First(SPRITEDATA), "SPR", true, NameKind::SPRITE},
        {&MiscNames, NumMisc, ExternStart(), "", false, NameKind::EXTERN},
    };
}

// A blank at the end of a name would split it from its suffix: HeaderText
// leaves it out.
std::string EnumName(const Block& b, int i) {
    size_t at = size_t(i) * NAMELEN;
    std::string name;
    if (b.names->size() >= at + NAMELEN) name.assign(b.names->data() + at, strnlen(b.names->data() + at, NAMELEN));
    return HeaderText(b.kind, name) + b.suffix;
}

// A lump's name, cut at its line end; the entry itself is cut too.
std::string LumpName(int k) {
    if (ChunkNames.size() < size_t(k + 1) * LUMPNAMELEN) return std::string();
    char* entry = ChunkNames.data() + k * LUMPNAMELEN;
    entry[LUMPNAMELEN - 1] = 0;
    if (char* cr = std::strchr(entry, '\r')) *cr = 0;
    return HeaderText(NameKind::LUMP, entry);
}

int LumpStart(int k) { return int16_t(ChunkStart[k] + First(ChunkType[k])); }
int LumpEnd(int k) { return int16_t(ChunkEnd[k] + First(ChunkType[k])); }

// A symbol with its value: the name padded to a tab stop, then the value.
void Define(Text& t, const Dialect& d, const std::string& name, int value, const char* after = "") {
    const std::string padded = name + Tabs(name.size());
    if (d.c)
        t.put("#define %s%d\n%s", padded.c_str(), value, after);
    else
        t.put("%s=\t%d\n%s", padded.c_str(), value, after);
}

// The C enumeration: each block's first item with its number, the others
// numbered by the compiler, the value in a comment.
void CEnumeration(Text& t) {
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
}

// One line of the counts, the special chunks and the first chunk numbers.
// The .H text is the symbol padded to 13 characters; the .EQU text is
// symbol, two blanks, tab, "=", tab unless the line has one of its own.
struct Line {
    const char* symbol;
    const char* equ;   // the .EQU text when it is not the usual one
    int32_t value;
};

std::string LineText(const Dialect& d, const Line& l) {
    if (d.c) {
        std::string sym = l.symbol;
        if (sym.size() < 13) sym.resize(13, ' ');
        return "#define " + sym;
    }
    return l.equ ? std::string(l.equ) : std::string(l.symbol) + "  \t=\t";
}

std::vector<Line> CountLines() {
    std::vector<Line> all{{"NUMCHUNKS", "NUMCHUNKS\t=\t", int16_t(numall)}};
    for (datakind k : fileorder) all.push_back({datakinds[k].numsym, nullptr, int16_t(Data[k].num)});
    all.push_back({"NUMEXTERNS", "NUMEXTERN  \t=\t", NumMisc});
    return all;
}

std::vector<Line> SpecialLines() {
    std::vector<Line> all;
    int16_t next = 0;
    for (int which = 0; which < NUMSPECIALS; which++)
        if (SpecialPresent(which)) all.push_back({specialchunks[which].symbol, specialchunks[which].equ, next++});
    return all;
}

std::vector<Line> StartLines() {
    std::vector<Line> all;
    for (datakind k : fileorder) all.push_back({datakinds[k].startsym, nullptr, First(k)});
    all.push_back({"STARTEXTERNS", "STARTEXTERN  \t=\t", ExternStart()});
    return all;
}

// CreateHeaders' two files; the time is read as each is begun.
std::string HeaderSource(const Dialect& d) {
    const char* c = d.comment;
    Text t;
    t.put("%s\n%s\n", d.rule, c);
    t.put("%s Graphics %s file for .%s\n", c, d.suffix, Ext().c_str());
    t.put("%s TILMAK-ed on %s", c, Now().c_str());
    t.put("%s\n%s\n\n", c, d.rule);

    if (d.c) {
        CEnumeration(t);
        t.put("//\n// Data LUMPs\n//\n");
    } else {
        for (const Block& b : Blocks()) {
            for (int i = 0; i < b.count; i++) Define(t, d, EnumName(b, i), int16_t(b.first + i));
            t.put("\n");
        }
    }
    for (int k = 0; k < whichchunk; k++) {
        Define(t, d, LumpName(k) + "_LUMP_START", LumpStart(k));
        Define(t, d, LumpName(k) + "_LUMP_END", LumpEnd(k), "\n");
    }
    t.put("\n");

    t.put("%s\n%s Amount of each data item\n%s\n", c, c, c);
    for (const Line& l : CountLines()) t.put("%s%d\n", LineText(d, l).c_str(), int(l.value));
    t.put("%s\n%s File offsets for data items\n%s\n", c, c, c);
    std::vector<Line> special = SpecialLines();
    for (const Line& l : special) t.put("%s%d\n", LineText(d, l).c_str(), int(l.value));
    if (!special.empty()) t.put("\n");
    for (const Line& l : StartLines()) t.put("%s%ld\n", LineText(d, l).c_str(), long(l.value));
    t.put("\n");
    t.put("%s\n%s Thank you for using TILMAK!\n%s\n", c, c, c);
    return t.s;
}

}  // namespace

std::string RunTimeText(const char* sourceDateEpoch, std::time_t now) {
    if (sourceDateEpoch && *sourceDateEpoch) {
        // Seconds since 1970, digits only, up to the last second of 9999.
        const std::string v = sourceDateEpoch;
        bool digits = v.size() <= 12 && v.find_first_not_of("0123456789") == std::string::npos;
        long long secs = digits ? std::strtoll(v.c_str(), nullptr, 10) : -1;
        if (digits && secs <= 253402300799LL) {
            std::time_t t = std::time_t(secs);
            std::tm utc{};
            gmtime_r(&t, &utc);
            return TimeText(utc);
        }
        std::fprintf(stderr,
                     "tilmak: warning: SOURCE_DATE_EPOCH '%s' is no number of seconds since 1970; the .H and "
                     ".EQU files get the time of the run\n",
                     sourceDateEpoch);
    }
    std::tm local{};
    localtime_r(&now, &local);
    return TimeText(local);
}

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
    // The tables and bit arrays of the run are known now; a name that gave
    // one of their symbols stops the run at its line.
    for (int which = 0; which < NUMSPECIALS; which++)
        if (SpecialPresent(which))
            CheckFixedName(specialchunks[which].symbol, std::string("the ") + specialchunks[which].title);
    // The .H file is complete and closed before the .EQU file is begun.
    for (const Dialect* d : {&CDIALECT, &ASMDIALECT}) WriteText(HeaderSourceName(d->suffix), HeaderSource(*d));
}

}  // namespace tilmak

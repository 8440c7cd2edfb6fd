// The data kinds as one table: what a kind is called, where its items wait,
// how big a tile of it is, and what the output files call it. Header-only,
// so tilmak-unpack reads the same rows.
#pragma once
#include <cstdint>
#include <string_view>

#include "core/adapters.h"
#include "core/types.h"

namespace tilmak {

// The data index. It indexes `Data`, the .TMP files and the output sections;
// `newtype` maps each grabtype onto it, an ALT type sharing the kind of its
// TILE twin.
enum datakind : int16_t {
    FONTDATA = 0, FONTMDATA, TILE8DATA, TILE8MDATA, TILE16DATA, TILE16MDATA,
    TILE32DATA, TILE32MDATA, PICDATA, PICMDATA, SPRITEDATA
};
inline constexpr int NUMKINDS = 11;

struct KindStruct {
    const char* word;      // type word: typelist's name, GrabTile's typestr (the .TMP file's
                           // stem), the word of the output's messages
    const char* tmpname;   // its temporary file
    uint16_t graphlen[4];  // bytes of one item for CGA, EGA, VGA and SGA; 0 where items vary in size
    int16_t tile;          // side of a tile in pixels; 0 for fonts, pictures and sprites
    bool masked;
    datakind plain;        // the kind of the same items without a mask (itself when unmasked or when
                           // there is none, as for sprites)
    const char* numsym;    // the header sources' count symbol
    const char* startsym;  // the header sources' first-chunk symbol
    int8_t infonum, infofirst;  // InfoStruct fields of the count and the first chunk number; -1 none
    const char* title;     // what tilmak-unpack calls one item
};

inline constexpr KindStruct datakinds[NUMKINDS] = {
    {"FONT", "FONT.TMP", {0, 0, 0, 0}, 0, false, FONTDATA, "NUMFONT", "STARTFONT", -1, -1, "font"},
    {"FONTM", "FONTM.TMP", {0, 0, 0, 0}, 0, true, FONTDATA, "NUMFONTM", "STARTFONTM", -1, -1, "masked font"},
    {"TILE8", "TILE8.TMP", {16, 32, 64, 0}, 8, false, TILE8DATA, "NUMTILE8", "STARTTILE8", 0, 6, "8x8 tile"},
    {"TILE8M", "TILE8M.TMP", {32, 40, 128, 0}, 8, true, TILE8DATA, "NUMTILE8M", "STARTTILE8M", 1, 7,
     "masked 8x8 tile"},
    {"TILE16", "TILE16.TMP", {64, 128, 256, 0}, 16, false, TILE16DATA, "NUMTILE16", "STARTTILE16", 2, 8,
     "16x16 tile"},
    {"TILE16M", "TILE16M.TMP", {128, 160, 512, 0}, 16, true, TILE16DATA, "NUMTILE16M", "STARTTILE16M", 3, 9,
     "masked 16x16 tile"},
    {"TILE32", "TILE32.TMP", {256, 512, 1024, 0}, 32, false, TILE32DATA, "NUMTILE32", "STARTTILE32", 4, 10,
     "32x32 tile"},
    {"TILE32M", "TILE32M.TMP", {512, 640, 2048, 0}, 32, true, TILE32DATA, "NUMTILE32M", "STARTTILE32M", 5, 11,
     "masked 32x32 tile"},
    {"PIC", "PIC.TMP", {0, 0, 0, 0}, 0, false, PICDATA, "NUMPICS", "STARTPICS", 12, 15, "picture"},
    {"PICM", "PICM.TMP", {0, 0, 0, 0}, 0, true, PICDATA, "NUMPICM", "STARTPICM", 13, 16, "masked picture"},
    {"SPRITE", "SPRITE.TMP", {0, 0, 0, 0}, 0, true, SPRITEDATA, "NUMSPRITES", "STARTSPRITES", 14, 17, "sprite"},
};

// The kinds in the order of their sections in the graphics file, which is
// also the order of their chunk numbers and of their lines in the totals and
// the header sources. The external data follows the last of them.
inline constexpr datakind fileorder[NUMKINDS] = {FONTDATA,   FONTMDATA,   PICDATA,    PICMDATA,
                                                 SPRITEDATA, TILE8DATA,   TILE8MDATA, TILE16DATA,
                                                 TILE16MDATA, TILE32DATA, TILE32MDATA};

constexpr bool IsTileKind(datakind d) { return datakinds[d].tile != 0; }

// The special chunks that open the graphics file, in their order: the
// picture and sprite tables and the -BIT arrays of the masked tiles.
struct SpecialStruct {
    const char* symbol;  // the chunk's name in the header sources and in messages
    const char* equ;     // its .EQU text, whose spacing is its own
    datakind kind;       // the kind it describes
    const char* title;   // what tilmak-unpack calls it
};
inline constexpr int NUMSPECIALS = 6;
inline constexpr SpecialStruct specialchunks[NUMSPECIALS] = {
    {"STRUCTPIC", "STRUCTPIC  \t=\t", PICDATA, "picture table"},
    {"STRUCTPICM", "STRUCTPICM  \t=\t", PICMDATA, "masked picture table"},
    {"STRUCTSPRITE", "STRUCTSPRITE  \t=\t", SPRITEDATA, "sprite table"},
    {"T8MBITARRAY", "T8MBITARRAY   \t=\t", TILE8MDATA, "8x8 tile bits"},
    {"T16MBITARRAY", "T16MBITARRAY  \t=\t", TILE16MDATA, "16x16 tile bits"},
    {"T32MBITARRAY", "T32MBITARRAY  \t=\t", TILE32MDATA, "32x32 tile bits"},
};

namespace kindcheck {

// The tile sizes are those of the adapters' layouts, and the rows agree
// with each other: a slip in the table fails the build.
constexpr bool Consistent() {
    for (int d = 0; d < NUMKINDS; d++) {
        const KindStruct& k = datakinds[d];
        const std::string_view word(k.word), tmp(k.tmpname);
        if (tmp.substr(0, word.size()) != word || tmp.substr(word.size()) != ".TMP") return false;
        const KindStruct& p = datakinds[k.plain];
        if (k.plain != d && (p.masked || !k.masked || p.tile != k.tile)) return false;
        if (k.plain == d && k.masked && d != SPRITEDATA) return false;
        for (const AdapterStruct& a : adapters) {
            const uint64_t side = uint64_t(k.tile);
            const uint64_t want = side ? ItemBytes(a, side / uint64_t(a.pixelsPerByte), side, k.masked) : 0;
            if (k.graphlen[a.gmode] != want) return false;
        }
        if (k.graphlen[SGA] != 0) return false;
        bool listed = false;
        for (datakind f : fileorder) listed = listed || f == d;
        if (!listed) return false;
    }
    return true;
}
static_assert(Consistent(), "the rows of datakinds disagree with each other or with the adapters");

}  // namespace kindcheck

}  // namespace tilmak

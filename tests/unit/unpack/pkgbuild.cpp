/*
 * Builds complete graphics packages in memory for the unpack tests, from a plan of fonts,
 * pictures, sprites, tiles and externs. BuildPackage counts the bytes of every item, has
 * Huffmanize turn the counts into a code, then compresses the items one after another and notes
 * where each chunk starts. The head, the info words and the optional header source are derived
 * from those offsets and numbers. Counting and coding go through the program's global counts and
 * nodearray, so all counting must be done before Huffmanize, and each build replaces the state of
 * the last.
 */
#include "pkgbuild.h"

#include <cstring>

#include "huffman/huffman.h"
#include "unpack/font.h"

namespace tilmak::test {

using unpack::PackageFiles;

// The same n and seed give the same bytes each time. Multiplying the seed by a large odd number
// sets neighbouring seeds, such as the character codes in MakeFont, far apart.
std::vector<uint8_t> Pattern(size_t n, uint32_t seed) {
    std::vector<uint8_t> v(n);
    uint32_t x = seed * 2654435761u + 12345;
    for (auto& b : v) {
        x = x * 1103515245u + 12345;
        // Few distinct values, as in real graphics, so codes stay short.
        b = uint8_t((x >> 16) % 7 == 0 ? (x >> 8) & 0xFF : (x >> 24) & 3);
    }
    return v;
}

// Characters are numbered from first on, so first plus the number of widths must not pass 256. A
// position has 16 bits and a width 8, and a width should not be 0, as its character would get a
// position without any record.
std::vector<uint8_t> MakeFont(char adapter, bool masked, int height, int first, const std::vector<int>& widths) {
    std::vector<uint8_t> f(770, 0);
    f[0] = uint8_t(height), f[1] = uint8_t(height >> 8);
    for (size_t i = 0; i < widths.size(); i++) {
        const int code = first + int(i);
        // Taken before the record is appended, so each record starts where the one before it ends.
        const size_t pos = f.size();
        f[2 + 2 * code] = uint8_t(pos), f[3 + 2 * code] = uint8_t(pos >> 8);
        f[514 + code] = uint8_t(widths[i]);
        const size_t n = size_t(unpack::FontRowBytes(adapter, uint32_t(widths[i]))) * height * (masked ? 2 : 1);
        auto bytes = Pattern(n, uint32_t(code));
        f.insert(f.end(), bytes.begin(), bytes.end());
    }
    return f;
}

// Low byte first, whatever the machine: 0x1234 is stored as 34 12.
static void Put16(std::vector<uint8_t>& v, uint16_t x) {
    v.push_back(uint8_t(x));
    v.push_back(uint8_t(x >> 8));
}

unpack::PackageFiles BuildPackage(const PackagePlan& s) {
    // The counts are global and add up, so those of an earlier build would change the code of this
    // one.
    std::memset(counts, 0, sizeof counts);
    std::vector<uint8_t> picTable, picmTable, sprTable;
    for (const auto& p : s.pics) Put16(picTable, p.width), Put16(picTable, p.height);
    for (const auto& p : s.picms) Put16(picmTable, p.width), Put16(picmTable, p.height);
    for (const auto& p : s.sprites) {
        const SprStruct& t = p.spr;
        // These nine words are the layout of a sprite's entry, 18 bytes. Negative values are
        // stored in two's complement through the cast.
        for (int16_t v : {t.width, t.height, t.orgx, t.orgy, t.xl, t.yl, t.xh, t.yh, t.shifts}) Put16(sprTable, uint16_t(v));
    }
    // Specials in file order.
    std::vector<std::pair<std::string, std::vector<uint8_t>>> specials;
    // The order matters: the place in this list is the chunk number, and it is written out again
    // as the define of that name. Empty tables are left out, so those after them move up.
    if (!s.pics.empty()) specials.push_back({"STRUCTPIC", picTable});
    if (!s.picms.empty()) specials.push_back({"STRUCTPICM", picmTable});
    if (!s.sprites.empty()) specials.push_back({"STRUCTSPRITE", sprTable});
    const char* bitNames[3] = {"T8MBITARRAY", "T16MBITARRAY", "T32MBITARRAY"};
    for (int i = 0; i < 3; i++)
        if (s.bits[i]) specials.push_back({bitNames[i], *s.bits[i]});

    auto count = [](const std::vector<uint8_t>& v) { CountBytes(v.data(), uint32_t(v.size())); };
    // These loops must reach the same data that chunk() compresses later; a new kind of item has
    // to be added in both places.
    for (const auto& sp : specials) count(sp.second);
    for (const auto& f : s.fonts) count(f);
    for (const auto& f : s.fontms) count(f);
    for (const auto* list : {&s.pics, &s.picms, &s.sprites, &s.externs})
        for (const auto& it : *list) count(it.data);
    for (const auto& kind : s.tiles)
        for (const auto& t : kind)
            if (t) count(*t);
    Huffmanize();

    std::vector<uint8_t> g;
    std::vector<int64_t> offs;
    auto chunk = [&](const std::vector<uint8_t>& data, bool prefix) {
        // The offset is noted before the length prefix is written and so points at the prefix
        // where there is one.
        offs.push_back(int64_t(g.size()));
        std::vector<uint8_t> out(data.size() * 3 + 16);
        const uint32_t n = HuffCompressHuge(data.data(), uint32_t(data.size()), out.data());
        // The prefix is the uncompressed length, low byte first: 300 bytes give 2C 01 00 00. Tiles
        // go without it, their size being known from their kind.
        if (prefix)
            for (int i = 0; i < 4; i++) g.push_back(uint8_t(data.size() >> (8 * i)));
        g.insert(g.end(), out.begin(), out.begin() + n);
    };
    // A marker precedes each group that has items and gets no offset of its own. The distance from
    // the last chunk of one group to the next offset therefore includes these 4 bytes.
    auto marker = [&] { g.insert(g.end(), {'!', 'Z', 'K', '!'}); };
    for (const auto& sp : specials) chunk(sp.second, true);
    const uint32_t start = uint32_t(specials.size());
    for (const auto* list : {&s.fonts, &s.fontms}) {
        if (list->empty()) continue;
        marker();
        for (const auto& f : *list) chunk(f, true);
    }
    // The chunk number of the first picture. Markers are not chunks and do not count.
    const uint32_t offpic = start + uint32_t(s.fonts.size() + s.fontms.size());
    for (const auto* list : {&s.pics, &s.picms, &s.sprites}) {
        if (list->empty()) continue;
        marker();
        for (const auto& it : *list) chunk(it.data, true);
    }
    uint32_t firstTile[7];
    for (int k = 0; k < 6; k++) {
        // Noted even for an empty kind, which then has the same start as the next one.
        firstTile[k] = uint32_t(offs.size());
        const auto& kind = s.tiles[k];
        if (kind.empty()) continue;
        marker();
        // The two 8-pixel kinds are packed as a single chunk each unless the plan asks otherwise.
        // Absent tiles leave no gap in that set.
        if (k < 2 && !s.t8PerTile) {
            std::vector<uint8_t> set;
            for (const auto& t : kind)
                if (t) set.insert(set.end(), t->begin(), t->end());
            chunk(set, false);
        } else {
            for (const auto& t : kind) {
                // An absent tile keeps its chunk number but has no bytes, only the offset -1.
                if (t) chunk(*t, false);
                else offs.push_back(-1);
            }
        }
    }
    firstTile[6] = uint32_t(offs.size());
    for (const auto& e : s.externs) chunk(e.data, true);
    // One more offset marks the end of the last chunk, so 5 chunks give 6 entries, and numall
    // leaves the extra one out.
    offs.push_back(int64_t(g.size()));
    const uint32_t numall = uint32_t(offs.size() - 1);

    PackageFiles f;
    f.adapter = s.adapter;
    f.ext = s.ext;
    f.graphName = unpack::GraphName(s.adapter, s.ext);
    f.headName = unpack::HeadName(s.adapter, s.ext);
    f.dictName = unpack::DictName(s.adapter, s.ext);
    f.infoName = unpack::InfoName(s.adapter, s.ext);
    f.hName = unpack::HName(s.adapter, s.ext);
    if (numall) f.graph = g;
    std::vector<uint8_t> head;
    for (int64_t o : offs) {
        // In a head of 3-byte entries an absent chunk becomes FF FF FF, so real offsets have to
        // stay below that value.
        const uint32_t v = o < 0 ? 0xFFFFFFFF : uint32_t(o);
        for (int i = 0; i < (s.four ? 4 : 3); i++) head.push_back(uint8_t(v >> (8 * i)));
    }
    f.head = head;
    std::vector<uint8_t> dict;
    // Each node is 4 bytes, bit0 and then bit1. The nodes are those Huffmanize built for this
    // package.
    for (const auto& n : nodearray) Put16(dict, n.bit0), Put16(dict, n.bit1);
    f.dict = dict;

    const uint16_t npic = uint16_t(s.pics.size()), npicm = uint16_t(s.picms.size()), nspr = uint16_t(s.sprites.size());
    std::vector<uint8_t> info;
    // The info is 23 words in fixed order. The tile words count tiles and not chunks, so 8-pixel
    // tiles packed as one chunk still count singly, and absent tiles are included.
    for (int k = 0; k < 6; k++) Put16(info, uint16_t(s.tiles[k].size()));
    for (int k = 0; k < 6; k++) Put16(info, uint16_t(firstTile[k]));
    Put16(info, npic), Put16(info, npicm), Put16(info, nspr);
    Put16(info, uint16_t(offpic)), Put16(info, uint16_t(offpic + npic)), Put16(info, uint16_t(offpic + npic + npicm));
    Put16(info, 0), Put16(info, 0), Put16(info, 0);
    Put16(info, uint16_t(s.externs.size())), Put16(info, uint16_t(firstTile[6]));
    f.info = info;

    if (s.writeH) {
        std::string h = "//\n// Graphics .H file for ." + s.ext + "\n//\n\ntypedef enum {\n";
        uint32_t n = offpic;
        // n runs on from one call to the next. Only the first name of a group carries a value:
        // with offpic 3 and pictures A and B, the lines are APIC=3 and BPIC with 4 as its comment.
        auto block = [&](const std::vector<NamedItem>& items, const char* suffix) {
            for (size_t i = 0; i < items.size(); i++, n++) {
                const std::string name = items[i].name + suffix;
                if (i == 0) h += "\t\t" + name + "=" + std::to_string(n) + ",\n";
                else h += "\t\t" + name + ",  // " + std::to_string(n) + "\n";
            }
        };
        block(s.pics, "PIC");
        h += "\n";
        block(s.picms, "PICM");
        h += "\n";
        block(s.sprites, "SPR");
        h += "\n";
        // Tiles have no names in the enumeration, so the numbering jumps over them to the first
        // extern.
        n = firstTile[6];
        block(s.externs, "");
        h += "\t\tENUMEND\n\t     } graphicnums;\n\n";
        auto def = [&](const std::string& sym, int64_t v) { h += "#define " + sym + " " + std::to_string(v) + "\n"; };
        def("NUMCHUNKS", numall);
        def("NUMFONT", int64_t(s.fonts.size()));
        def("NUMFONTM", int64_t(s.fontms.size()));
        def("NUMPICS", npic);
        def("NUMPICM", npicm);
        def("NUMSPRITES", nspr);
        const char* tn[6] = {"TILE8", "TILE8M", "TILE16", "TILE16M", "TILE32", "TILE32M"};
        for (int k = 0; k < 6; k++) def(std::string("NUM") + tn[k], int64_t(s.tiles[k].size()));
        def("NUMEXTERNS", int64_t(s.externs.size()));
        for (size_t i = 0; i < specials.size(); i++) def(specials[i].first, int64_t(i));
        def("STARTFONT", start);
        def("STARTFONTM", start + s.fonts.size());
        def("STARTPICS", offpic);
        def("STARTPICM", offpic + npic);
        def("STARTSPRITES", offpic + npic + npicm);
        for (int k = 0; k < 6; k++) def(std::string("START") + tn[k], firstTile[k]);
        def("STARTEXTERNS", firstTile[6]);
        f.hsource = h;
    }
    return f;
}

}  // namespace tilmak::test

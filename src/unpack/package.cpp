/*
 * Finds the files of one package in a folder and turns them into a Package: chunk counts,
 * numbering, decoded chunks and a record of faults. FindPackage settles the adapter letter and
 * extension and loads what exists; ReadPackage gives the result to a Reader, whose Run takes the
 * steps in a fixed order. The dictionary and the layout come first, then the numbering, a decode
 * at the header's offsets, and a walk through the graphics file that compares both. The steps
 * share the Package, above all p.first, p.offsets and p.chunks, so each depends on those before
 * it. Bad data is recorded with p.Fail under the name of the file concerned, and reading goes on
 * as far as the remaining data allows.
 */
#include "unpack/package.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "core/littleendian.h"
#include "huffman/huffman.h"
#include "unpack/font.h"

namespace tilmak::unpack {

namespace fs = std::filesystem;

// ---------------------------------------------------------------- kinds

static_assert(K_T32BITS + 1 == NUMSPECIALS && K_EXTERN - K_FONT == NUMKINDS,
              "the chunk kinds are the special chunks, the data kinds and the external data");

// Both range tests rely on the order of the Kind values: the special chunks, then the data kinds
// in file order, then the external data. Adding a kind means keeping each group together.
bool IsSpecial(Kind k) { return k >= K_STRUCTPIC && k <= K_T32BITS; }
bool IsItem(Kind k) { return k >= K_FONT && k <= K_TILE32M; }
// Kind follows the order of the sections in the file, datakind the order of the datakinds table,
// and fileorder links the two. k must pass IsItem, since nothing here stops an index outside
// fileorder.
datakind DataKind(Kind k) { return fileorder[k - K_FONT]; }
// Inverse of DataKind by linear search. The loop has no end test, so d must occur in fileorder.
Kind ItemKind(datakind d) {
    int i = 0;
    while (fileorder[i] != d) i++;
    return Kind(K_FONT + i);
}

// A special kind is itself the index into specialchunks; an item kind has to go through DataKind
// first, because datakinds is not indexed by Kind.
const char* KindName(Kind k) {
    if (IsSpecial(k)) return specialchunks[k].symbol;
    if (IsItem(k)) return datakinds[DataKind(k)].word;
    return k == K_EXTERN ? "EXTERN" : "?";
}
const char* KindTitle(Kind k) {
    if (IsSpecial(k)) return specialchunks[k].title;
    if (IsItem(k)) return datakinds[DataKind(k)].title;
    return k == K_EXTERN ? "external data" : "?";
}
bool IsTile(Kind k) { return IsItem(k) && IsTileKind(DataKind(k)); }
bool IsMasked(Kind k) { return IsItem(k) && datakinds[DataKind(k)].masked; }
// Gives the unmasked counterpart of a masked kind, which is the size a masked tile has when it is
// stored without its mask. Special chunks and external data come back unchanged.
Kind PlainKind(Kind k) { return IsItem(k) ? ItemKind(datakinds[DataKind(k)].plain) : k; }
// 0 for whatever is no item, so comparing the result with 8 is enough to pick out the 8x8 tile
// kinds.
int TilePixels(Kind k) { return IsItem(k) ? datakinds[DataKind(k)].tile : 0; }

// An unknown letter falls back to the VGA entry, so callers can use the reference without testing
// for null.
const AdapterStruct& AdapterOf(char letter) {
    const AdapterStruct* a = FindAdapter(letter);
    return a ? *a : adapters[VGA];
}

// Decoded size of one tile for the adapter's graphics mode; 0 for other kinds, so code that
// divides by it must know it has a tile.
uint32_t TileBytes(Kind k, char adapter) {
    return IsTile(k) ? datakinds[DataKind(k)].graphlen[AdapterOf(adapter).gmode] : 0;
}

// ---------------------------------------------------------------- names

std::string GraphName(char a, const std::string& ext) { return std::string(1, a) + "GAGRAPH." + ext; }
// The whole name is held to 12 characters. Letter, GAHEAD and dot take 8, which leaves 4 for the
// extension: V with TEST1 gives VGAHEAD.TEST.
std::string HeadName(char a, const std::string& ext) {
    return (std::string(1, a) + "GAHEAD." + ext).substr(0, 12);
}
std::string DictName(char a, const std::string& ext) { return std::string(1, a) + "GADICT." + ext; }
std::string InfoName(char a, const std::string& ext) { return std::string("GFXINFO") + a + "." + ext; }
// Here the extension is cut to 3 characters: V with TEST1 gives GFXV_TES.H.
std::string HName(char a, const std::string& ext) {
    return std::string("GFX") + a + "_" + ext.substr(0, 3) + ".H";
}

// The cast matters: toupper is undefined for negative values, which a char above 127 can be.
static std::string Upper(std::string s) {
    for (char& c : s) c = char(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// The name in dir that matches `want` ignoring case; empty when there is none.
static std::string Lookup(const std::vector<std::string>& entries, const std::string& want) {
    // An exact match wins over one that differs in case, so two names that differ only in case can
    // still be told apart.
    for (const auto& e : entries)
        if (e == want) return e;
    // Otherwise the first match in list order counts. FindPackage sorts the list, which makes this
    // choice repeatable.
    const std::string u = Upper(want);
    for (const auto& e : entries)
        if (Upper(e) == u) return e;
    return {};
}

// A file that cannot be opened gives nullopt, an empty file an empty vector. Later steps report
// the first as missing and the second as having the wrong length.
static std::optional<std::vector<uint8_t>> Slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    if (!in) return std::nullopt;
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return bytes;
}

// Collects candidates (letter and extension) from the file names and succeeds only when exactly
// one is left. An adapter of 0 or an empty ext leaves that part open. Single files that are absent
// are no error here: their slots stay empty and the Reader reports them. On failure, files is left
// as it was.
bool FindPackage(const std::string& dir, char adapter, const std::string& ext, PackageFiles& files,
                 std::string& error) {
    std::error_code ec;
    if (!fs::is_directory(dir, ec)) {
        error = fs::exists(dir, ec) ? "'" + dir + "' is not a folder" : "there is no folder '" + dir + "'";
        return false;
    }
    std::vector<std::string> entries;
    // A folder that cannot be opened gives an iterator already at its end, so the search finishes
    // with the "no package" message.
    for (const auto& e : fs::directory_iterator(dir, ec))
        if (e.is_regular_file(ec)) entries.push_back(e.path().filename().string());
    // Directory order is unspecified; sorting makes the candidates and the case-blind lookup
    // independent of it.
    std::sort(entries.begin(), entries.end());

    // A package is known by its graphics, header or dictionary file.
    struct Cand { char a; std::string ext; };
    std::vector<Cand> cands;
    for (const auto& e : entries) {
        const std::string u = Upper(e);
        // The shortest names that can match, such as VGADICT.X, have 9 characters: 8 up to the dot
        // and at least one of extension.
        if (u.size() < 9 || (u[0] != 'C' && u[0] != 'E' && u[0] != 'V')) continue;
        std::string rest;
        // The stem is compared from position 1, after the adapter letter. The extension is taken
        // from e, not from u, to keep its case.
        for (const char* stem : {"GAGRAPH.", "GAHEAD.", "GADICT."})
            if (u.compare(1, std::strlen(stem), stem) == 0) rest = e.substr(1 + std::strlen(stem));
        if (rest.empty()) continue;
        if (adapter && u[0] != adapter) continue;
        // With an extension given, a header file also passes when its name is the cut form: for
        // TEST1 the file VGAHEAD.TEST belongs to the package although its own extension differs.
        if (!ext.empty() && Upper(rest) != Upper(ext) &&
            !(u.compare(1, 7, "GAHEAD.") == 0 && Upper(HeadName(u[0], ext)) == u))
            continue;
        const std::string theExt = ext.empty() ? rest : ext;
        // The files of one package each bring up the same candidate, so only the first is kept.
        // Equal cut header names count as the same too: after VGADICT.TEST1, the file VGAHEAD.TEST
        // adds nothing.
        bool dup = false;
        for (const auto& c : cands)
            if (c.a == u[0] && (Upper(c.ext) == Upper(theExt) ||
                                Upper(HeadName(c.a, c.ext)) == Upper(HeadName(u[0], theExt))))
                dup = true;
        if (!dup) cands.push_back({u[0], theExt});
    }
    // A header name cut to 12 characters also names the longer extension: keep the longest.
    if (cands.size() > 1) {
        // The result is gathered apart so that every comparison still sees the full list. The
        // longest extension can never be shadowed, so at least one candidate remains.
        std::vector<Cand> keep;
        for (const auto& c : cands) {
            bool shadowed = false;
            for (const auto& d : cands)
                if (&c != &d && c.a == d.a && d.ext.size() > c.ext.size() &&
                    Upper(d.ext).compare(0, c.ext.size(), Upper(c.ext)) == 0 &&
                    Lookup(entries, GraphName(c.a, c.ext)).empty())
                    shadowed = true;
            if (!shadowed) keep.push_back(c);
        }
        cands = keep;
    }
    if (cands.empty()) {
        error = "no package";
        if (adapter) error += std::string(" for the adapter letter ") + adapter;
        if (!ext.empty()) error += " with the extension " + ext;
        error += " in '" + dir + "' (looked for ?GAGRAPH.*, ?GAHEAD.*, ?GADICT.*)";
        return false;
    }
    if (cands.size() > 1) {
        error = "several packages in '" + dir + "':";
        for (const auto& c : cands) error += " " + GraphName(c.a, c.ext);
        error += "; choose one with -C, -E or -V and the extension";
        return false;
    }
    // Starts from empty slots, so nothing of an earlier package survives in files.
    files = PackageFiles{};
    files.adapter = cands[0].a;
    files.ext = cands[0].ext;
    const fs::path d(dir);
    // Loads one file by its expected name. The name is recorded even when there is no such file,
    // so that later messages can say what is missing; otherwise it is the spelling found on disk.
    auto take = [&](const std::string& want, std::string& name, auto& slot) {
        std::string found = Lookup(entries, want);
        name = found.empty() ? want : found;
        if (!found.empty()) slot = Slurp(d / found);
    };
    take(GraphName(files.adapter, files.ext), files.graphName, files.graph);
    take(HeadName(files.adapter, files.ext), files.headName, files.head);
    take(DictName(files.adapter, files.ext), files.dictName, files.dict);
    take(InfoName(files.adapter, files.ext), files.infoName, files.info);
    std::optional<std::vector<uint8_t>> h;
    take(HName(files.adapter, files.ext), files.hName, h);
    if (h) files.hsource = std::string(h->begin(), h->end());
    return true;
}

// ---------------------------------------------------------------- header source

static bool ParseInt(const std::string& s, int32_t& v) {
    // Accepts blanks, one optional sign and decimal digits, and ignores what follows them, so
    // "12," reads as 12. Without a digit, or when the number is too large, it returns false and
    // leaves v alone.
    size_t i = 0;
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) i++;
    bool neg = false;
    if (i < s.size() && (s[i] == '-' || s[i] == '+')) neg = s[i++] == '-';
    if (i >= s.size() || !std::isdigit(static_cast<unsigned char>(s[i]))) return false;
    int64_t x = 0;
    while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) {
        x = x * 10 + (s[i++] - '0');
        // Tested after each digit, so x stays far below the 64-bit limit however long the digits
        // run on. The sign is applied later, which means -2147483648 is refused as well.
        if (x > 0x7FFFFFFF) return false;
    }
    v = int32_t(neg ? -x : x);
    return true;
}

// The second loop stops at a, so a string of blanks gives an empty result and not a negative
// length.
static std::string Trim(const std::string& s) {
    size_t a = 0, b = s.size();
    while (a < b && std::isspace(static_cast<unsigned char>(s[a]))) a++;
    while (b > a && std::isspace(static_cast<unsigned char>(s[b - 1]))) b--;
    return s.substr(a, b - a);
}

// Reads the header source line by line in two states, inside an enumeration and outside it. Lines
// that do not fit are noted in problems with their line number and parsing goes on, so one bad
// line does not cost the remaining symbols.
HeaderSource ParseHeaderSource(const std::string& text) {
    HeaderSource h;
    std::istringstream in(text);
    std::string line;
    bool inEnum = false;
    std::map<std::string, Lump> lumps;
    std::vector<std::string> lumpOrder;
    int lineno = 0;
    while (std::getline(in, line)) {
        lineno++;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const std::string t = Trim(line);
        // What else stands on the opening line is ignored; items are expected from the next line
        // on, until a line that begins with a closing brace.
        if (t.rfind("typedef enum", 0) == 0) { inEnum = true; continue; }
        if (inEnum) {
            if (t.empty() || t.rfind("//", 0) == 0) continue;
            if (t == "ENUMEND") continue;
            if (t[0] == '}') {
                inEnum = false;
                continue;
            }
            // "NAME=12," for the first item of a block, "NAME,   // 13" for the others.
            int32_t v;
            const size_t eq = t.find('=');
            const size_t cm = t.find("//");
            // The form with an equals sign is tried first, so a line holding both a value and a
            // comment number takes the value. The trailing comma needs no care here, because
            // ParseInt stops at it.
            if (eq != std::string::npos && ParseInt(t.substr(eq + 1), v)) {
                h.names[v] = Trim(t.substr(0, eq));
            } else if (cm != std::string::npos && ParseInt(t.substr(cm + 2), v)) {
                // For "NAME,   // 13" the part before the comment trims to "NAME,", and the comma
                // is removed next. If a number occurs twice, the later name replaces the earlier
                // one.
                std::string name = Trim(t.substr(0, cm));
                if (!name.empty() && name.back() == ',') name.pop_back();
                h.names[v] = name;
            } else {
                h.problems.push_back("line " + std::to_string(lineno) + ": enumeration line not understood");
            }
            continue;
        }
        if (t.rfind("#define", 0) == 0) {
            // The first word after #define is the symbol, and the rest of the line must begin with
            // a number; anything after the number is ignored.
            std::istringstream ls(t.substr(7));
            std::string sym, rest;
            ls >> sym;
            std::getline(ls, rest);
            int32_t v;
            if (sym.empty() || !ParseInt(rest, v)) {
                h.problems.push_back("line " + std::to_string(lineno) + ": #define without a number");
                continue;
            }
            // Handles one end of a lump: PLAYER_LUMP_START 40 sets first = 40 in the lump PLAYER.
            // A symbol that is nothing but the suffix does not count and becomes an ordinary
            // define. The two ends may come in either order, since whichever is seen first creates
            // the entry.
            auto lumpPart = [&](const char* suffix, bool isStart) {
                const size_t n = std::strlen(suffix);
                if (sym.size() <= n || sym.compare(sym.size() - n, n, suffix) != 0) return false;
                const std::string name = sym.substr(0, sym.size() - n);
                if (!lumps.count(name)) lumpOrder.push_back(name);
                Lump& l = lumps[name];
                l.name = name;
                (isStart ? l.first : l.last) = v;
                return true;
            };
            if (!lumpPart("_LUMP_START", true) && !lumpPart("_LUMP_END", false)) h.defines[sym] = v;
        }
    }
    // The map is sorted by name; lumpOrder restores the order in which the lumps appear in the
    // source.
    for (const auto& n : lumpOrder) h.lumps.push_back(lumps[n]);
    return h;
}

// ---------------------------------------------------------------- dictionary

// The dictionary must be one complete tree below entry 254 over the 256 byte
// values: anything else could send the decoder round a loop or past its data.
static bool CheckDictionary(const huffnode* d, int depth[256], int& minD, int& maxD, std::string& why) {
    // Walks the tree from entry 254 with its own stack and marks each entry and byte value when
    // first reached. On success, depth holds the code length of each byte value, because every
    // branch costs one bit. After a failure, depth, minD and maxD are only partly filled and must
    // not be used.
    bool seenNode[255] = {};
    bool seenLeaf[256] = {};
    for (int i = 0; i < 256; i++) depth[i] = 0;
    struct Item { int node, depth; };
    std::vector<Item> stack{{254, 0}};
    seenNode[254] = true;
    int nodes = 0, leaves = 0;
    minD = 1 << 30;
    maxD = 0;
    while (!stack.empty()) {
        const Item it = stack.back();
        stack.pop_back();
        nodes++;
        for (uint16_t child : {d[it.node].bit0, d[it.node].bit1}) {
            const int cd = it.depth + 1;
            if (child < 256) {
                if (seenLeaf[child]) {
                    why = "byte value " + std::to_string(child) + " has two codes";
                    return false;
                }
                seenLeaf[child] = true;
                depth[child] = cd;
                minD = std::min(minD, cd);
                maxD = std::max(maxD, cd);
                leaves++;
            } else {
                const int n = child - 256;
                // A child of 256 + n stands for entry n, so 510 is entry 254 and 511 is refused.
                // The test has to precede the lookup, as seenNode has 255 slots.
                if (n > 254) {
                    why = "entry " + std::to_string(it.node) + " refers to " + std::to_string(child) +
                          ", past the last node";
                    return false;
                }
                // Because no entry is pushed twice, the walk ends after at most 255 rounds, even
                // on a dictionary that loops.
                if (seenNode[n]) {
                    why = "entry " + std::to_string(n) + " is reached twice (a loop or a shared branch)";
                    return false;
                }
                seenNode[n] = true;
                stack.push_back({n, cd});
            }
        }
    }
    // A binary tree with 256 leaves has exactly 255 inner nodes. A smaller tree is well formed but
    // gets caught here: if both branches of entry 254 are byte values, there are 1 node and 2
    // leaves.
    if (leaves != 256 || nodes != 255) {
        why = "the tree below entry 254 holds " + std::to_string(leaves) + " of the 256 byte values";
        return false;
    }
    return true;
}

// Bits per byte value, or all zeros when the dictionary is no valid tree; the clearing is needed
// because the check may have filled in some lengths before it failed.
void CodeLengths(const huffnode* dict, int lengths[256]) {
    int a, b;
    std::string why;
    if (!CheckDictionary(dict, lengths, a, b, why))
        for (int i = 0; i < 256; i++) lengths[i] = 0;
}

// ---------------------------------------------------------------- helpers

static std::string Num(int64_t v) { return std::to_string(v); }

// A chunk is shown by its symbol if it has one, otherwise by its number within its kind. Special
// chunks get neither number nor symbol in its place, since each kind has at most one chunk.
static std::string ChunkLabel(const Chunk& c) {
    std::string s = "chunk " + Num(c.number) + " (" + KindName(c.kind);
    if (!c.name.empty()) s += " " + c.name;
    else if (!IsSpecial(c.kind)) s += " " + Num(c.item);
    return s + ")";
}

// Coded bytes HuffCompressHuge reports for an input of length bytes and bits bits.
static uint64_t CoderLength(uint64_t length, uint64_t bits) {
    // The two rules differ only when the bits fill whole bytes: 16 bits count as 3 bytes for a
    // short input but as 2 from 60000 bytes on, while 17 bits make 3 in both cases. An empty input
    // counts as 1 byte. Finding where a chunk ends depends on this.
    return length < 60000 ? bits / 8 + 1 : (bits + 7) / 8;
}

namespace {

// Working state of one ReadPackage call. It refers to the caller's Package and so must not outlive
// it; what stays here, depth and decoder, is needed only while decoding.
struct Reader {
    Package& p;
    bool verify;
    // Code length in bits of each byte value, set by ReadDictionary. Summed over decoded output it
    // tells how many bits that output took.
    int depth[256] = {};
    HuffDecoder decoder{};
    bool fontGuess = false;   // one font section of unknown kind

    // Dereferences an optional, so it may be called only when the graphics file was loaded. Run
    // returns before decoding without it, and SpecialsFromMarkers tests for it first.
    const std::vector<uint8_t>& graph() const { return *p.files.graph; }
    const std::string& gname() const { return p.files.graphName; }

    // Decodes length bytes from coded bytes at src, with the bits the code
    // took; fails (fault recorded) when the bytes cannot hold that much. A
    // greedy decode (a whole tile set) keeps what the bytes gave.
    bool Decode(const uint8_t* src, uint32_t coded, uint32_t length, std::vector<uint8_t>& out, uint64_t& bits,
                const Chunk& c, bool greedy, bool quiet) {
        // Each output byte costs at least minDepth bits. With minDepth 2, 100 bytes need 200 bits
        // and cannot come from 20 coded bytes, which hold 160; a corrupt length is thus refused
        // before memory is set aside for it.
        if (uint64_t(length) * p.minDepth > uint64_t(coded) * 8) {
            if (!quiet) p.Fail(gname(), ChunkLabel(c) + ": " + Num(length) + " bytes cannot come out of its " + Num(coded) +
                                " coded bytes (truncated chunk, or a wrong length or dictionary)");
            return false;
        }
        // Output beyond any sane chunk is refused before it is allocated.
        if (length > (uint32_t(1) << 30)) {
            if (!quiet) p.Fail(gname(), ChunkLabel(c) + ": " + Num(length) + " bytes is more than this reader decodes");
            return false;
        }
        out.assign(length, 0);
        // The bounded decoder never reads past the chunk's coded bytes.
        const uint32_t got = length ? HuffDecode(decoder, src, coded, out.data(), length) : 0;
        if (got < length) {
            if (!greedy) {
                if (!quiet)
                    p.Fail(gname(), ChunkLabel(c) + ": the coded bytes end after " + Num(got) + " of its " + Num(length) +
                                        " bytes (truncated chunk, or a wrong length or dictionary)");
                return false;
            }
            out.resize(got);
        }
        // The bit count is worked out from the output and the code lengths, so it covers exactly
        // the bytes kept, also after a greedy decode came up short.
        bits = 0;
        for (uint8_t b : out) bits += depth[b];
        return true;
    }

    void Run();
    void ReadDictionary();
    void CheckInfoFile();
    void NumberChunks();
    bool Defined(const char* sym, int32_t& v) const;   // a #define of the header source
    bool Layout();
    bool ReadCounts();
    bool ReadOffsets();
    bool FirstChunks();
    bool SpecialsFromMarkers(uint32_t tables, uint32_t& start, bool bits[3]);
    void Spans(std::vector<int64_t>& span);
    bool DecodeAt(Chunk& c, int64_t at, int64_t avail, bool walk, bool quiet);
    void Walk(const std::vector<int64_t>& span);
    void CheckItems();
    void CheckHeaderSource();
    void ReadTables();
    uint32_t ExpectedLength(const Chunk& c) const;
};

}  // namespace


// v keeps its value when the symbol is absent, so callers must test the result or set v
// beforehand.
bool Reader::Defined(const char* sym, int32_t& v) const {
    auto it = p.h.defines.find(sym);
    if (it == p.h.defines.end()) return false;
    v = it->second;
    return true;
}

// The order is fixed: the number of header entries follows from the counts, and finding the first
// chunks may need the offsets. The first step that fails ends the layout.
bool Reader::Layout() { return ReadCounts() && ReadOffsets() && FirstChunks(); }

// The information file, or the header source standing in for it; numall.
bool Reader::ReadCounts() {
    const auto& files = p.files;
    if (files.info) {
        // 46 bytes are 23 little-endian 16-bit fields. A file of another size is reported and then
        // treated like a missing one, so the header source can still supply the counts.
        if (files.info->size() != 46) {
            p.Fail(files.infoName, "is " + Num(files.info->size()) + " bytes long, not 46");
        } else {
            for (int i = 0; i < 23; i++) p.info[i] = Get16LE(files.info->data() + 2 * i);
            p.haveInfo = true;
        }
    } else {
        p.Fail(files.infoName, "is missing");
    }
    // Parsed even when the information file is good, since the symbols, lumps and font numbers
    // come from here.
    if (files.hsource) {
        p.h = ParseHeaderSource(*files.hsource);
        p.haveH = true;
        for (const auto& pr : p.h.problems) p.Fail(files.hName, pr);
    }
    if (!p.haveInfo) {
        // Take the counts and first chunk numbers from the header source.
        const char* syms[23] = {};
        for (const KindStruct& d : datakinds) {
            if (d.infonum >= 0) syms[d.infonum] = d.numsym;
            if (d.infofirst >= 0) syms[d.infofirst] = d.startsym;
        }
        syms[21] = "NUMEXTERNS";
        syms[22] = "STARTEXTERNS";
        bool all = p.haveH;
        for (int i = 0; i < 23 && all; i++) {
            int32_t v = 0;
            if (syms[i] && !Defined(syms[i], v)) all = false;
            p.info[i] = uint16_t(v);
        }
        if (!all) {
            p.Fail(files.infoName, "cannot tell the kinds of the chunks without the information file");
            return false;
        }
    }
    // External data comes last, so its first number plus its count is the total: 120 and 5 give
    // 125 chunks. The sum is made in 32 bits because two 16-bit fields can exceed 16.
    p.numall = uint32_t(p.info[22]) + p.info[21];
    return true;
}

// The header file: numall + 1 entries of 3 or 4 bytes.
bool Reader::ReadOffsets() {
    const auto& files = p.files;
    if (!files.head) {
        p.Fail(files.headName, "is missing");
        return false;
    }
    // The file size alone tells the entry width. For 10 chunks there are 11 entries, the last one
    // marking the end of the graphics file, so 33 bytes mean 3-byte entries and 44 bytes 4-byte
    // ones.
    const size_t hs = files.head->size();
    if (hs == size_t(p.numall + 1) * 3) p.entrySize = 3;
    else if (hs == size_t(p.numall + 1) * 4) p.entrySize = 4;
    else {
        p.Fail(files.headName, "is " + Num(hs) + " bytes long; " + Num(p.numall + 1) +
                                   " entries (from the information file) need " + Num((p.numall + 1) * 3) +
                                   " or " + Num((p.numall + 1) * 4));
        return false;
    }
    p.offsets.resize(p.numall + 1);
    for (uint32_t i = 0; i <= p.numall; i++) {
        const uint8_t* e = files.head->data() + size_t(i) * p.entrySize;
        const uint32_t v = GetLE(e, p.entrySize);
        // An entry with all bits set means no chunk is stored. The test depends on the width, as
        // 0xFFFFFF is an ordinary offset in a 4-byte header. From here on, -1 stands for it in
        // either case.
        const bool sparse = p.entrySize == 3 ? v == 0xFFFFFF : v == 0xFFFFFFFF;
        p.offsets[i] = sparse ? -1 : int64_t(v);
    }
    return true;
}

// The first chunk number of every kind.
bool Reader::FirstChunks() {
    // Fills p.first so that kind k owns the chunk numbers from first[k] up to, but not including,
    // first[k + 1]. An empty kind has the same number as its successor, and K_COUNT closes the
    // list with numall.
    const auto& files = p.files;
    const uint16_t* in = p.info;
    uint32_t* f = p.first;
    // A table chunk exists only if its kind has items. For the 8x8 tiles, the room between first
    // chunk numbers decides: 40 tiles over 40 numbers are one chunk each, 40 over 1 number are a
    // single set. A count of 1 looks the same either way, and then only a sparse entry shows that
    // tiles have their own chunks.
    const bool pics = in[12] > 0, picm = in[13] > 0, sprites = in[14] > 0;
    // -T8 is not recorded: a per-tile 8x8 kind takes one chunk number per tile.
    if (in[0] >= 2) p.t8PerTile = uint32_t(in[7]) - in[6] == in[0];
    else if (in[1] >= 2) p.t8PerTile = uint32_t(in[8]) - in[7] == in[1];
    else p.t8PerTile = (in[0] == 1 && in[6] < p.offsets.size() && p.offsets[in[6]] < 0) ||
                       (in[1] == 1 && in[7] < p.offsets.size() && p.offsets[in[7]] < 0);
    for (int d = 0; d < NUMKINDS; d++)
        if (datakinds[d].infofirst >= 0) f[ItemKind(datakind(d))] = in[datakinds[d].infofirst];
    f[K_EXTERN] = in[22];
    f[K_COUNT] = p.numall;

    // The information file has no fields for the fonts or the special chunks. The header source
    // names them directly; without its two font symbols they are worked out from the section
    // markers.
    int32_t v, vm;
    bool bits[3] = {false, false, false};
    uint32_t start = 0;
    if (p.haveH && Defined("STARTFONT", v) && Defined("STARTFONTM", vm)) {
        start = uint32_t(v);
        f[K_FONTM] = uint32_t(vm);
        // Only whether the symbol exists matters. The calls overwrite v, which is why start was
        // taken from it beforehand.
        bits[0] = Defined("T8MBITARRAY", v);
        bits[1] = Defined("T16MBITARRAY", v);
        bits[2] = Defined("T32MBITARRAY", v);
    } else if (!SpecialsFromMarkers(uint32_t(pics) + picm + sprites, start, bits)) {
        return false;
    }
    // Special chunks are numbered from 0 and take one number each if present. With pictures,
    // sprites and only the 16x16 bit array, the seven values are 0, 1, 1, 2, 2, 3, 3, so the fonts
    // start at chunk 3.
    f[K_STRUCTPIC] = 0;
    f[K_STRUCTPICM] = f[K_STRUCTPIC] + pics;
    f[K_STRUCTSPRITE] = f[K_STRUCTPICM] + picm;
    f[K_T8BITS] = f[K_STRUCTSPRITE] + sprites;
    f[K_T16BITS] = f[K_T8BITS] + bits[0];
    f[K_T32BITS] = f[K_T16BITS] + bits[1];
    f[K_FONT] = f[K_T32BITS] + bits[2];
    if (f[K_FONT] != start) {
        p.Fail(p.haveH ? files.hName : files.infoName,
               "STARTFONT is " + Num(start) + " but the special chunks end at " + Num(f[K_FONT]));
        return false;
    }
    // The later steps rely on first never decreasing: chunk numbers within a kind are differences,
    // and since the last value is numall, no kind can reach past the chunks.
    for (int k = 0; k < K_COUNT; k++)
        if (f[k] > f[k + 1]) {
            p.Fail(p.haveInfo ? files.infoName : files.hName,
                   std::string("the first ") + KindName(Kind(k + 1)) + " chunk " + Num(f[k + 1]) +
                       " comes before the first " + KindName(Kind(k)) + " chunk " + Num(f[k]));
            return false;
        }
    return true;
}

// No header source: the special chunks end where the first section marker
// stands; the two font kinds are told apart the same way.
bool Reader::SpecialsFromMarkers(uint32_t tables, uint32_t& start, bool bits[3]) {
    const uint16_t* in = p.info;
    uint32_t* f = p.first;
    // A marker occupies the 4 bytes just before the first chunk of its section. Sparse entries and
    // offsets below 4 have no room for one. An offset equal to the file size is allowed, since
    // only bytes before it are read.
    auto marked = [&](uint32_t c) {
        if (c >= p.offsets.size() || p.offsets[c] < 4 || !p.files.graph) return false;
        const int64_t o = p.offsets[c];
        if (o > int64_t(graph().size())) return false;
        return std::memcmp(graph().data() + o - 4, "!ZK!", 4) == 0;
    };
    // The search begins after the tables and passes at most three chunks, one for each possible
    // bit array. With 2 tables and a marker before chunk 3, start is 3 and there is one bit array.
    start = tables;
    while (start < f[K_PIC] && start < tables + 3 && !marked(start)) start++;
    if (start > f[K_PIC]) start = f[K_PIC];
    // The next marked chunk after start opens the masked fonts. If none comes before the pictures,
    // every font chunk counts as plain for now; the minimum also covers a package without fonts,
    // where start + 1 would be too far.
    uint32_t fm = start + 1;
    while (fm < f[K_PIC] && !marked(fm)) fm++;
    f[K_FONTM] = std::min(fm, f[K_PIC]);
    // Which bit arrays there are: in their order, the sizes that have masked tiles.
    uint32_t nb = start - tables;
    // Markers show how many bit arrays there are, not which. They are given out in order of tile
    // size to the sizes that have masked tiles: a single array with both 16x16 and 32x32 masked
    // tiles is taken as the 16x16 one. An 8x8 set in one chunk has no array.
    const bool cand[3] = {in[1] > 0 && p.t8PerTile, in[3] > 0, in[5] > 0};
    for (int i = 0; i < 3 && nb; i++)
        if (cand[i]) bits[i] = true, nb--;
    if (nb) {
        p.Fail(p.files.infoName, "there are more special chunks than the masked tile kinds explain");
        return false;
    }
    if (f[K_FONTM] == f[K_PIC] && start < f[K_PIC]) {
        // One font section: plain or masked, as its first chunk's records say.
        fontGuess = true;
    }
    return true;
}

// All but the tiles start with their decoded length in 4 uncoded bytes; a tile's length follows
// from its kind.
static bool Prefixed(Kind k) { return !IsTile(k); }

// A masked tile flagged noMask is stored at the size of the plain kind. The flag comes from the
// bit arrays, so ReadTables must have run before masked tiles are decoded.
uint32_t Reader::ExpectedLength(const Chunk& c) const {
    if (!IsTile(c.kind)) return 0;
    return TileBytes(c.noMask ? PlainKind(c.kind) : c.kind, p.files.adapter);
}

// Measures how many bytes lie between a chunk's offset and the next stored chunk. Going backwards
// keeps next at the nearest later chunk with an offset, so sparse ones are stepped over. Chunks
// without an offset keep -1.
void Reader::Spans(std::vector<int64_t>& span) {
    const int64_t size = int64_t(graph().size());
    span.assign(p.numall, -1);
    uint32_t next = p.numall;
    for (int64_t c = int64_t(p.numall) - 1; c >= 0; c--) {
        const Chunk& ch = p.chunks[c];
        if (ch.sparse || ch.offset < 0) continue;
        // Each non-empty section starting between the two chunks puts a 4-byte marker there, even
        // if all its tiles are sparse. A chunk at 100 whose successor opens a section at 150 thus
        // has 46 bytes, not 50.
        int markers = 0;
        for (int k = K_FONT; k <= K_TILE32M; k++)
            if (p.first[k + 1] > p.first[k] && uint32_t(c) < p.first[k] && p.first[k] <= next) markers++;
        const int64_t to = p.offsets[next];
        // An end that is unknown or past the file becomes the file's size, and offsets that run
        // backwards give 0 and not a negative span.
        const int64_t end = to < 0 || to > size ? size : to - 4 * markers;
        span[c] = std::max<int64_t>(0, end - ch.offset);
        next = uint32_t(c);
    }
}

// Rebuilds everything from the special chunks decoded so far. It runs again during the walk, which
// may have read such a chunk anew, so the tables and the noMask flags are cleared first.
void Reader::ReadTables() {
    p.picTable.clear();
    p.picmTable.clear();
    p.spriteTable.clear();
    for (Chunk& t : p.chunks) t.noMask = false;
    for (const Chunk& c : p.chunks) {
        if (!c.decoded) continue;
        const auto& d = c.data;
        if (c.kind == K_STRUCTPIC || c.kind == K_STRUCTPICM) {
            auto& t = c.kind == K_STRUCTPIC ? p.picTable : p.picmTable;
            for (size_t i = 0; i + 4 <= d.size(); i += 4) t.push_back({Get16LE(&d[i]), Get16LE(&d[i + 2])});
        } else if (c.kind == K_STRUCTSPRITE) {
            // A sprite entry is nine signed 16-bit values, 18 bytes. An incomplete entry at the
            // end is dropped here; CheckItems compares the length with the count.
            for (size_t i = 0; i + 18 <= d.size(); i += 18) {
                int16_t f[9];
                for (int j = 0; j < 9; j++) f[j] = int16_t(Get16LE(&d[i + 2 * j]));
                p.spriteTable.push_back({f[0], f[1], f[2], f[3], f[4], f[5], f[6], f[7], f[8]});
            }
        } else if (c.kind >= K_T8BITS && c.kind <= K_T32BITS) {
            // A set bit means that the tile has no mask. Bits run from the high end of each byte:
            // tile 10 is bit 0x20 of byte 1. Tiles beyond the array keep their mask.
            const Kind masked = ItemKind(specialchunks[c.kind].kind);
            for (Chunk& t : p.chunks)
                if (t.kind == masked && t.item / 8 < d.size() && (d[t.item / 8] & (0x80 >> (t.item % 8))))
                    t.noMask = true;
        }
    }
}

// Decodes c from position at, with avail bytes to use. Without walk, avail must be exactly what
// the code takes; with walk it is only an upper limit and the true end is computed. c is changed
// only after everything has succeeded, so a failed attempt leaves earlier data in place.
bool Reader::DecodeAt(Chunk& c, int64_t at, int64_t avail, bool walk, bool quiet) {
    // The walk steps over a missing section marker and may stand past the
    // end of the file: there are no bytes there, and no pointer into it.
    const int64_t size = int64_t(graph().size());
    if (at > size) at = size;
    const uint8_t* src = graph().data() + at;
    uint64_t coded = uint64_t(std::max<int64_t>(0, avail));
    uint32_t length;
    const uint32_t pre = Prefixed(c.kind) ? 4 : 0;
    if (pre) {
        if (coded < 4) {
            if (!quiet) p.Fail(gname(), ChunkLabel(c) + ": " + Num(coded) + " bytes, too short for its length prefix");
            return false;
        }
        length = Get32LE(src);
        src += 4;
        coded -= 4;
    } else if (c.wholeSet) {
        // A set's length is not stored, so this takes an upper limit: the counted tiles or what
        // the coded bits could give at best, whichever is less, cut to whole tiles. With 64-byte
        // tiles, 100 coded bytes and minDepth 2, 400 bytes become 384. The decode is greedy
        // because the true length may be smaller.
        const uint32_t t = TileBytes(c.kind, p.files.adapter);
        const uint32_t num = p.info[datakinds[DataKind(c.kind)].infonum];
        length = uint32_t(std::min<uint64_t>(uint64_t(num) * t, coded * 8 / std::max(1, p.minDepth)));
        length -= length % t;
    } else {
        length = ExpectedLength(c);
    }
    // Walking the file, the chunk's end is not known: take what its code can need.
    if (walk) coded = std::min<uint64_t>(coded, (uint64_t(length) * p.maxDepth + 7) / 8 + 1);
    uint64_t bits = 0;
    std::vector<uint8_t> out;
    if (!Decode(src, uint32_t(coded), length, out, bits, c, c.wholeSet, quiet)) return false;
    uint64_t w = coded;
    if (c.wholeSet) {
        // The set's length is not stored: it is the whole number of tiles
        // whose code takes exactly the coded bytes.
        const uint32_t t = TileBytes(c.kind, p.files.adapter);
        uint64_t b = 0;
        // An empty set still takes the one byte that CoderLength gives for no input, so a single
        // coded byte matches with k = 0.
        bool found = CoderLength(0, 0) == coded;
        uint32_t k = 0;
        // Adds up the code lengths and compares at every tile boundary; the first number of tiles
        // whose coded length equals the chunk's is taken. Past the available bits no later tile
        // can match, so the search stops.
        for (uint32_t i = 0; i < out.size() && !found; i++) {
            b += depth[out[i]];
            if ((i + 1) % t == 0 && CoderLength(i + 1, b) == coded) found = true, k = (i + 1) / t;
            if (b > coded * 8) break;
        }
        if (!found) {
            if (!quiet) p.Fail(gname(), ChunkLabel(c) + ": its " + Num(coded) + " coded bytes hold no whole number of tiles");
            return false;
        }
        // Filler bits at the end may have decoded to further bytes; they are cut off so that only
        // whole tiles remain.
        out.resize(size_t(k) * t);
        c.tiles = k;
    } else if (walk) {
        // The coder's length for these bits is where the chunk really ends, and Walk continues
        // from there.
        w = CoderLength(length, bits);
        if (w > coded) {
            if (!quiet) p.Fail(gname(), ChunkLabel(c) + ": the file ends inside its coded bytes");
            return false;
        }
    } else if (CoderLength(length, bits) != coded) {
        if (!quiet)
            p.Fail(gname(), ChunkLabel(c) + ": " + Num(coded) + " coded bytes where the coder writes " +
                                Num(CoderLength(length, bits)) + " for its " + Num(length) + " bytes");
        return false;
    }
    // coded leaves out the 4-byte length prefix; Walk adds it when it moves on.
    c.coded = uint32_t(w);
    c.decodedLen = uint32_t(out.size());
    c.data = std::move(out);
    c.decoded = true;
    return true;
}

// Walks the graphics file as the output stage wrote it, each chunk where the
// one before it ended, and holds the header's offsets against that.
void Reader::Walk(const std::vector<int64_t>& span) {
    const auto& g = graph();
    const int64_t size = int64_t(g.size());
    int64_t pos = 0;
    // synced means that pos is known to be the end of the previous chunk. It is lost when a chunk
    // cannot be read and regained at the next chunk with an offset; in between, no markers or
    // positions are compared.
    bool synced = true;
    const Chunk* prev = nullptr;
    for (uint32_t c = 0; c < p.numall; c++) {
        // The special chunks are behind at this point, and the walk may have read some anew, so
        // the tables and noMask flags are refreshed before the tiles need them.
        if (c == p.first[K_FONT]) ReadTables();
        for (int k = K_FONT; k <= K_TILE32M; k++) {
            if (p.first[k] != c || p.first[k + 1] == p.first[k] || !synced) continue;
            if (pos + 4 > size || std::memcmp(g.data() + pos, "!ZK!", 4) != 0)
                p.Fail(gname(), std::string("no section marker at ") + Num(pos) + " before the " + KindName(Kind(k)) +
                                    " section (chunk " + Num(c) + ")");
            // Skipped even if the marker is missing, on the assumption that its place is there.
            // pos may pass the end of the file this way, which DecodeAt allows for.
            pos += 4;
        }
        Chunk& ch = p.chunks[c];
        if (ch.sparse) continue;
        if (!synced) {
            if (ch.offset < 0) continue;
            pos = ch.offset;
            synced = true;
        }
        if (ch.offset != pos) {
            // Trust the header when the chunk it points at reads whole.
            Chunk probe = ch;
            // The attempt is made on a copy and quietly. If it works, the walk moves to the
            // header's offset and the fault goes to the graphics file; if not, the header is
            // blamed and the chunk is read at pos.
            probe.decoded = false;
            const bool headerRight = ch.offset >= 0 && span[c] >= 0 && DecodeAt(probe, ch.offset, span[c], false, true);
            if (headerRight) {
                p.Fail(gname(), (prev ? ChunkLabel(*prev) + ": its code ends at " : std::string("the chunks begin at ")) +
                                    Num(pos) + ", but " + ChunkLabel(ch) + " begins at " + Num(ch.offset));
                pos = ch.offset;
                ch = probe;
            } else if (ch.offset >= 0 && ch.offset + 4 <= size && std::memcmp(g.data() + ch.offset, "!ZK!", 4) == 0) {
                p.Fail(p.files.headName, ChunkLabel(ch) + ": the offset " + Num(ch.offset) +
                                             " points at a section marker; the chunk begins at " + Num(pos));
            } else {
                p.Fail(p.files.headName, ChunkLabel(ch) + ": the offset is " + Num(ch.offset) +
                                             ", the chunk begins at " + Num(pos));
            }
        }
        if (ch.offset == pos && ch.decoded) {
            // Read whole at the header's offset already.
        } else if (!ch.wholeSet || ch.offset != pos) {
            // Discards what was read at a different offset and decodes at pos, this time with
            // messages. A whole tile set cannot be walked, because its length is found only from a
            // known number of coded bytes, so it ends the synchronisation.
            ch.decoded = false;
            if (ch.wholeSet || !DecodeAt(ch, pos, size - pos, true, false)) {
                synced = false;
                continue;
            }
        } else if (!ch.decoded) {
            synced = false;
            continue;
        }
        pos += (Prefixed(ch.kind) ? 4 : 0) + ch.coded;
        prev = &ch;
    }
    // The header's last entry must equal the file size. Only if it does, and pos is still
    // reliable, is the end of the last chunk compared with it, which shows up bytes left over at
    // the end.
    const int64_t endEntry = p.offsets[p.numall];
    if (endEntry != size)
        p.Fail(p.files.headName, "the last entry is " + Num(endEntry) + ", the graphics file is " + Num(size) + " bytes");
    else if (synced && pos != endEntry)
        p.Fail(gname(), (prev ? ChunkLabel(*prev) + ": its code ends at " : std::string("the chunks end at ")) + Num(pos) +
                            ", the file at " + Num(size));
}

void Reader::CheckItems() {
    const char a = p.files.adapter;
    const uint16_t* in = p.info;
    for (Chunk& c : p.chunks) {
        if (!c.decoded) continue;
        const uint64_t L = c.data.size();
        // Compares the decoded size with n and records a difference; the caller carries on either
        // way.
        auto want = [&](uint64_t n, const char* what) {
            if (L != n)
                p.Fail(gname(), ChunkLabel(c) + ": " + Num(L) + " bytes, " + what + " " + Num(n));
        };
        if (IsSpecial(c.kind)) {
            // A table entry per item, or a bit per masked tile.
            const KindStruct& d = datakinds[specialchunks[c.kind].kind];
            // n is the count of the kind the special chunk describes. 5 pictures make a table of
            // 20 bytes, and 13 masked tiles need (13 + 7) / 8 = 2 bytes of bits.
            const uint64_t n = in[d.infonum];
            if (c.kind == K_STRUCTPIC || c.kind == K_STRUCTPICM)
                want(4 * n, ("4 per " + std::string(d.title) + " make").c_str());
            else if (c.kind == K_STRUCTSPRITE)
                want(18 * n, ("18 per " + std::string(d.title) + " make").c_str());
            else
                want((n + 7) / 8, ("the " + std::string(d.title) + "s need").c_str());
            continue;
        }
        switch (c.kind) {
        case K_FONT:
        case K_FONTM: {
            FontChunk f;
            std::string why;
            if (!ParseFont(c.data, a, c.kind == K_FONTM, f, why)) p.Fail(gname(), ChunkLabel(c) + ": the font " + why);
            break;
        }
        case K_PIC:
        case K_PICM:
        case K_SPRITE: {
            // Each branch that finds an entry sets both values; the last one leaves the switch
            // before they are used. The index is tested because a table may be short or not
            // decoded at all. Sprite sizes are stored signed and are taken as unsigned here.
            uint64_t w, h;
            if (c.kind == K_PIC && c.item < p.picTable.size()) w = p.picTable[c.item].width, h = p.picTable[c.item].height;
            else if (c.kind == K_PICM && c.item < p.picmTable.size()) w = p.picmTable[c.item].width, h = p.picmTable[c.item].height;
            else if (c.kind == K_SPRITE && c.item < p.spriteTable.size())
                w = uint16_t(p.spriteTable[c.item].width), h = uint16_t(p.spriteTable[c.item].height);
            else {
                p.Fail(gname(), ChunkLabel(c) + ": has no entry in its table");
                break;
            }
            want(ItemBytes(AdapterOf(a), w, h, IsMasked(c.kind)), "its table entry makes");
            if (p.files.munged && a == 'V' && w % 4)
                p.Fail(gname(), ChunkLabel(c) + ": its width " + Num(w) + " cannot be in plane order");
            break;
        }
        default: break;
        }
    }
}

void Reader::CheckHeaderSource() {
    const std::string& hn = p.files.hName;
    const uint16_t* in = p.info;
    const uint32_t* f = p.first;
    // present = false turns the check round: the symbol must then not be defined.
    struct Want { const char* sym; int64_t value; bool present; };
    // A kind's count and first chunk number: its information file fields,
    // or for the fonts, which have none, what the chunk numbering shows.
    auto count = [&](int i) {
        const KindStruct& d = datakinds[fileorder[i]];
        return d.infonum >= 0 ? int64_t(in[d.infonum]) : int64_t(f[K_FONT + i + 1]) - f[K_FONT + i];
    };
    auto first = [&](int i) {
        const KindStruct& d = datakinds[fileorder[i]];
        return d.infofirst >= 0 ? int64_t(in[d.infofirst]) : int64_t(f[K_FONT + i]);
    };
    std::vector<Want> wants = {{"NUMCHUNKS", p.numall, true}};
    for (int i = 0; i < NUMKINDS; i++) wants.push_back({datakinds[fileorder[i]].numsym, count(i), true});
    wants.push_back({"NUMEXTERNS", in[21], true});
    // Special chunks have a symbol only if they exist, which shows as a range of one chunk number
    // in f.
    for (int k = K_STRUCTPIC; k <= K_T32BITS; k++) wants.push_back({specialchunks[k].symbol, f[k], f[k + 1] > f[k]});
    for (int i = 0; i < NUMKINDS; i++) wants.push_back({datakinds[fileorder[i]].startsym, first(i), true});
    wants.push_back({"STARTEXTERNS", in[22], true});
    // Without an information file its fields were filled from these same defines, so the message
    // does not claim that file as its source.
    const std::string against = p.haveInfo ? " the information file says " : " the package holds ";
    for (const auto& w : wants) {
        auto it = p.h.defines.find(w.sym);
        if (!w.present) {
            if (it != p.h.defines.end())
                p.Fail(hn, std::string(w.sym) + " is defined but the package has no such chunk");
            continue;
        }
        if (it == p.h.defines.end()) p.Fail(hn, std::string(w.sym) + " is not defined");
        else if (it->second != w.value)
            p.Fail(hn, std::string(w.sym) + " is " + Num(it->second) + "," + against + Num(w.value));
    }
    for (const auto& [num, name] : p.h.names) {
        // The range test must come first, since num is used as an index into the chunks right
        // after it. Only pictures, masked pictures, sprites and external data may carry a symbol.
        if (num < 0 || uint32_t(num) >= p.numall) {
            p.Fail(hn, name + " = " + Num(num) + " is no chunk of the package");
            continue;
        }
        const Kind k = p.chunks[num].kind;
        if (k != K_PIC && k != K_PICM && k != K_SPRITE && k != K_EXTERN)
            p.Fail(hn, name + " = " + Num(num) + " names a " + KindTitle(k) + " chunk");
    }
    // The reverse test: each chunk of those same kinds needs a symbol.
    for (const Chunk& c : p.chunks)
        if ((c.kind == K_PIC || c.kind == K_PICM || c.kind == K_SPRITE || c.kind == K_EXTERN) && c.name.empty())
            p.Fail(hn, ChunkLabel(c) + " has no symbol in the enumeration");
    // A lump over tiles of an 8x8 set coded as one chunk counts its tiles from
    // the set's chunk number, so it may reach past the last chunk.
    // Its tiles are counted with the empty ones, as NUMTILE8 and NUMTILE8M are.
    int64_t beyond = 0;
    if (!p.t8PerTile)
        for (const char* symbol : {"NUMTILE8", "NUMTILE8M"}) {
            // The set's first tile stands on its own chunk number, so 72 tiles reach 71 numbers
            // further.
            auto it = p.h.defines.find(symbol);
            if (it != p.h.defines.end() && it->second > 1) beyond += it->second - 1;
        }
    for (const Lump& l : p.h.lumps) {
        // A lump closed before any item was grabbed ends one before it starts.
        bool empty = int64_t(l.last) == int64_t(l.first) - 1;
        if (l.first < 0 || (l.first > l.last && !empty) || int64_t(l.last) >= int64_t(p.numall) + beyond)
            p.Fail(hn, "the lump " + l.name + " runs from " + Num(l.first) + " to " + Num(l.last));
    }
}

void Reader::ReadDictionary() {
    const auto& files = p.files;
    if (!files.dict) {
        p.Fail(files.dictName, "is missing");
    } else if (files.dict->size() != 1024) {
        p.Fail(files.dictName, "is " + Num(files.dict->size()) + " bytes long, not 1024");
    } else {
        // 1024 bytes are 256 entries of two 16-bit words, one for each value of the next bit.
        for (int i = 0; i < 256; i++) p.dict[i] = {Get16LE(files.dict->data() + 4 * i), Get16LE(files.dict->data() + 4 * i + 2)};
        std::string why;
        p.dictOk = CheckDictionary(p.dict, depth, p.minDepth, p.maxDepth, why);
        if (!p.dictOk) p.Fail(files.dictName, "is no Huffman tree: " + why);
        else if (verify && (p.dict[255].bit0 || p.dict[255].bit1))
            p.Fail(files.dictName, "entry 255 is not empty");
        // The decoder is built only from a checked tree. If dictOk is false, Run stops before
        // anything is decoded.
        if (p.dictOk) MakeDecoder(p.dict, decoder);
    }
}

// The counts of the information file against its first chunk numbers.
void Reader::CheckInfoFile() {
    const uint16_t* in = p.info;
    // The difference is unsigned, so first numbers in the wrong order give a huge value that
    // matches no count; the message works it out signed. First numbers 10 and 35 with a count of
    // 20 are reported as room for 25.
    auto wantDiff = [&](int hi, int lo, uint32_t n, const char* what) {
        if (uint32_t(in[hi]) - in[lo] != n)
            p.Fail(p.files.infoName, std::string(what) + ": the first chunk numbers " + Num(in[lo]) + " and " +
                                         Num(in[hi]) + " leave room for " + Num(int(in[hi]) - in[lo]) +
                                         " chunks, the count is " + Num(n));
    };
    // Each kind with fields there takes the chunk numbers up to the next
    // one's first (the last one's, up to the external data's).
    for (int i = 0; i < NUMKINDS; i++) {
        const KindStruct& d = datakinds[fileorder[i]];
        if (d.infofirst < 0) continue;
        // The fonts, which have no fields, come first in file order, so the following kind does
        // have a field. After the last kind comes field 22, the first external chunk.
        const int next = i + 1 < NUMKINDS ? datakinds[fileorder[i + 1]].infofirst : 22;
        const uint16_t n = in[d.infonum];
        // An 8x8 set kept in one chunk takes a single number however many tiles it has, and none
        // if it has no tiles.
        const uint32_t chunks = d.tile == 8 && !p.t8PerTile ? uint32_t(n > 0) : n;
        wantDiff(next, d.infofirst, chunks, (std::string(d.title) + "s").c_str());
    }
    for (int i = 18; i <= 20; i++)
        if (in[i]) p.Fail(p.files.infoName, "field " + Num(i) + " (byte " + Num(2 * i) + ") is " + Num(in[i]) + ", not 0");
}

// Every chunk with its kind, number within the kind, symbol and offset.
void Reader::NumberChunks() {
    // Needs the non-decreasing first numbers that FirstChunks checked: k only moves forward and
    // steps over empty kinds. If the first three kinds start at 0, 1 and 1, chunk 1 goes straight
    // to the third.
    const uint32_t* f = p.first;
    p.chunks.resize(p.numall);
    int k = 0;
    for (uint32_t n = 0; n < p.numall; n++) {
        while (k < K_COUNT - 1 && n >= f[k + 1]) k++;
        Chunk& c = p.chunks[n];
        c.number = n;
        c.kind = Kind(k);
        // This number is also the index into the picture and sprite tables and the bit arrays.
        c.item = n - f[k];
        auto nm = p.h.names.find(int32_t(n));
        if (nm != p.h.names.end()) c.name = nm->second;
        c.wholeSet = TilePixels(c.kind) == 8 && !p.t8PerTile;
        c.offset = p.offsets[n];
        if (c.offset < 0) {
            // A chunk wrongly marked sparse is reported but not flagged, so the walk still tries
            // to read it where the previous chunk ended.
            const bool canBe = IsTile(c.kind) && !c.wholeSet;
            if (canBe) c.sparse = true;
            else p.Fail(p.files.headName, ChunkLabel(c) + ": entry marks it sparse, which only a tile can be");
        }
    }
}

void Reader::Run() {
    const auto& files = p.files;
    // Done before the layout so that dictionary faults are reported even if the layout fails.
    ReadDictionary();
    if (!Layout()) return;
    const uint32_t* f = p.first;
    if (verify && p.haveInfo) CheckInfoFile();
    NumberChunks();
    if (!files.graph) {
        // tilmak writes none for a run without chunks; a game cannot load
        // such a package all the same, so it is no package that holds.
        if (p.numall) p.Fail(files.graphName, "is missing");
        else p.Fail(files.graphName, "is missing: the package holds no chunks (the script grabbed nothing and packed no data)");
        if (!p.numall && p.offsets[0] != 0) p.Fail(files.headName, "the only entry is " + Num(p.offsets[0]) + ", not 0");
        return;
    }
    for (Chunk& c : p.chunks)
        if (c.offset > int64_t(graph().size())) {
            p.Fail(files.headName, ChunkLabel(c) + ": the offset " + Num(c.offset) + " lies past the end of " +
                                       files.graphName + " (" + Num(graph().size()) + " bytes)");
            // With the offset gone, the first decode leaves the chunk out, and the walk looks for
            // it after its predecessor.
            c.offset = -1;
        }
    // Without a usable dictionary nothing can be decoded, but the kinds, names and offsets of the
    // chunks are already in the package.
    if (!p.dictOk) return;

    std::vector<int64_t> span;
    // Must follow the loop above, since chunks with an offset of -1 are left out of the spans.
    Spans(span);
    // Read every chunk quietly at the header's offsets, then walk the file:
    // the walk reports what does not fit and reads what the header misses.
    for (int pass = 0; pass < 2; pass++) {
        // The first pass takes the special chunks, the second the others. ReadTables stands in
        // between because the length of a masked tile depends on its noMask flag.
        for (Chunk& c : p.chunks)
            if (IsSpecial(c.kind) == (pass == 0) && !c.sparse && c.offset >= 0 && span[c.number] >= 0)
                DecodeAt(c, c.offset, span[c.number], false, true);
        if (pass == 0) ReadTables();
    }
    Walk(span);
    if (fontGuess) {
        // One font section without a header source: masked when its first chunk reads so.
        FontChunk font;
        std::string why;
        // fontGuess is set only if at least one font chunk exists, so this index is valid. Plain
        // is tried first, and masked is chosen only when plain fails and masked succeeds.
        const Chunk& c0 = p.chunks[f[K_FONT]];
        if (c0.decoded && !ParseFont(c0.data, files.adapter, false, font, why) &&
            ParseFont(c0.data, files.adapter, true, font, why)) {
            // Giving both kinds the same first number empties the plain range; the chunks numbered
            // earlier must change their kind to match.
            p.first[K_FONTM] = p.first[K_FONT];
            for (uint32_t n = f[K_FONT]; n < f[K_PIC]; n++) p.chunks[n].kind = K_FONTM;
        }
    }
    // Faults found while reading are recorded in either mode; verify adds the checks of contents
    // and of the header source.
    if (!verify) return;
    CheckItems();
    if (p.haveH) CheckHeaderSource();
}

// Always returns a Package, even if reading stopped early; the recorded faults tell how far it can
// be relied on. The files are moved into it, so the Reader finds them there.
Package ReadPackage(PackageFiles files, bool verify) {
    Package p;
    p.files = std::move(files);
    Reader r{p, verify};
    r.Run();
    return p;
}

}  // namespace tilmak::unpack

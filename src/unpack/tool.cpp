/*
 * Runs the tilmak-unpack command line. UnpackMain reads the words into UnpackArgs, has the package
 * found and decoded, and hands the resulting Package to the listing, the .TMP comparison or the
 * export. UnmungeItems rewrites chunk bytes in place, so it runs once, after decoding and before
 * the comparison and the export, which expect VGA items in pixel order. Faults gather in
 * Package::faults and are printed last; a fault, or output that failed, turns the exit status to
 * 1.
 */
#include "unpack/tool.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iomanip>
#include <sstream>

#include "pngfile/pngfile.h"
#include "unpack/font.h"
#include "unpack/sheet.h"
#include "unpack/unmunge.h"

namespace tilmak::unpack {

namespace fs = std::filesystem;

// Percentage with one decimal and a closing '%', which Manifest cuts off again: 50 of 200 gives
// 25.0%. A decoded size of 0 gives "-" instead of a division by zero.
static std::string Ratio(uint64_t coded, uint64_t decoded) {
    if (!decoded) return "-";
    char b[32];
    std::snprintf(b, sizeof b, "%.1f%%", 100.0 * double(coded) / double(decoded));
    return b;
}

void ListPackage(const Package& p, std::ostream& out) {
    const auto& f = p.files;
    out << f.graphName << ": " << p.numall << " chunks, adapter " << f.adapter << ", extension " << f.ext << "\n";
    out << "  header " << f.headName << " (" << p.entrySize << "-byte entries), dictionary " << f.dictName
        << ", information " << f.infoName << ", header source " << (p.haveH ? f.hName : std::string("none"))
        << "\n";
    out << "chunk  kind                  name                              offset     coded   decoded   ratio\n";
    struct Tot { uint64_t chunks = 0, sparse = 0, coded = 0, decoded = 0; };
    Tot tot[K_COUNT];
    for (const Chunk& c : p.chunks) {
        Tot& t = tot[c.kind];
        std::string name = c.name;
        if (name.empty() && IsSpecial(c.kind)) name = KindName(c.kind);
        if (c.wholeSet) name = "(set of " + std::to_string(c.tiles) + " tiles)";
        char line[200];
        if (c.sparse) {
            // Sparse tiles are counted apart and add nothing to the byte sums, so the ratios speak
            // of stored chunks only.
            t.sparse++;
            std::snprintf(line, sizeof line, "%5u  %-20s  %-30s  %9s\n", c.number, KindTitle(c.kind), name.c_str(),
                          "sparse");
        } else {
            t.chunks++;
            t.coded += c.coded;
            t.decoded += c.decodedLen;
            const std::string off = c.offset < 0 ? "?" : std::to_string(c.offset);
            const std::string dec = c.decoded ? std::to_string(c.decodedLen) : "?";
            std::snprintf(line, sizeof line, "%5u  %-20s  %-30s  %9s  %8u  %8s  %6s\n", c.number, KindTitle(c.kind),
                          name.c_str(), off.c_str(), c.coded, dec.c_str(),
                          c.decoded ? Ratio(c.coded, c.decodedLen).c_str() : "?");
        }
        out << line;
    }
    out << "totals:\n";
    Tot all;
    for (int k = 0; k < K_COUNT; k++) {
        const Tot& t = tot[k];
        if (!t.chunks && !t.sparse) continue;
        char line[200];
        std::snprintf(line, sizeof line, "  %-20s %5llu chunks", KindTitle(Kind(k)), (unsigned long long)t.chunks);
        out << line;
        if (t.sparse) out << ", " << t.sparse << " sparse";
        out << ", " << t.coded << " coded, " << t.decoded << " decoded, " << Ratio(t.coded, t.decoded) << "\n";
        all.chunks += t.chunks, all.sparse += t.sparse, all.coded += t.coded, all.decoded += t.decoded;
    }
    out << "  all: " << all.chunks << " chunks, " << all.sparse << " sparse tiles, " << all.coded << " coded, "
        << all.decoded << " decoded, " << Ratio(all.coded, all.decoded) << "; graphics file "
        << (f.graph ? f.graph->size() : 0) << " bytes\n";
}

// For programs that check a loader against this reader: a chunk that could
// not be decoded has "?" for its decoded size.
bool ListChunks(const Package& p, const std::string& dataFile, std::ostream& out) {
    // The data file takes the decoded chunks back to back with nothing between them, so a reader
    // cuts it up by the decoded sizes listed; a chunk listed with "?" or as sparse adds no bytes.
    std::ofstream data;
    if (!dataFile.empty()) data.open(dataFile, std::ios::binary);
    for (const Chunk& c : p.chunks) {
        if (c.sparse) {
            out << c.number << " -1 0 0 s\n";
            continue;
        }
        out << c.number << " " << c.offset << " " << c.coded << " ";
        if (c.decoded) out << c.decodedLen;
        else out << "?";
        // The flag follows the kind alone: tiles get "-", other chunks "p" for the length prefix
        // that the coded size leaves out.
        out << (IsTile(c.kind) ? " -\n" : " p\n");
        if (data.is_open() && c.decoded)
            data.write(reinterpret_cast<const char*>(c.data.data()), std::streamsize(c.data.size()));
    }
    if (dataFile.empty()) return true;
    // The last bytes reach the file at the close: a full disk shows there.
    if (!data.is_open()) return false;
    // An error in an earlier write stays set in the stream, so this one test after closing covers
    // the whole file.
    data.close();
    return !data.fail();
}

// ---------------------------------------------------------------- munging

// Width and height (bytes, rows) of a picture or sprite chunk from its table.
static bool ItemSize(const Package& p, const Chunk& c, uint32_t& w, uint32_t& h) {
    // A table may be shorter than the number of chunks, or empty, so the item number is checked
    // before it is used as an index.
    if (c.kind == K_PIC && c.item < p.picTable.size()) {
        w = p.picTable[c.item].width, h = p.picTable[c.item].height;
    } else if (c.kind == K_PICM && c.item < p.picmTable.size()) {
        w = p.picmTable[c.item].width, h = p.picmTable[c.item].height;
    } else if (c.kind == K_SPRITE && c.item < p.spriteTable.size()) {
        w = uint16_t(p.spriteTable[c.item].width), h = uint16_t(p.spriteTable[c.item].height);
    } else {
        return false;
    }
    // The size must match exactly. Callers rely on this when they split the data at w * h or draw
    // it, since w and h come from the tables and not from the bytes they describe.
    return ItemBytes(AdapterOf(p.files.adapter), w, h, IsMasked(c.kind)) == c.data.size();
}

// No data bit where the mask is transparent: true when data fits mask.
static bool DataFitsMask(const uint8_t* mask, const uint8_t* data, size_t n) {
    for (size_t i = 0; i < n; i++)
        if (mask[i] & data[i]) return false;
    return true;
}

void UnmungeItems(Package& p) {
    // Nothing records that the items were put in order, so a second call would reorder them again.
    if (!p.files.munged || p.files.adapter != 'V') return;
    // Masked items: the mask block is in plane order; whether the data block
    // is too shows in which order it agrees with the mask. One order holds
    // for the whole package.
    bool dataMunged = false;
    // The first pass only looks: it works on copies, because the order of the data blocks has to
    // be known before any chunk is changed.
    for (Chunk& c : p.chunks) {
        uint32_t w, h;
        // ItemSize proves for these masked kinds that the data is two blocks of w * h bytes, so
        // the split at n below stays inside.
        if (!c.decoded || (c.kind != K_PICM && c.kind != K_SPRITE) || !ItemSize(p, c, w, h) || w % 4) continue;
        const size_t n = size_t(w) * h;
        std::vector<uint8_t> mask(c.data.begin(), c.data.begin() + n), data(c.data.begin() + n, c.data.end());
        VL_UnmungePic(mask.data(), w, h);
        // An item whose data fits as it stands leaves the answer at false; one that fits only
        // after reordering settles it for the package; one that fits neither way is passed over.
        if (DataFitsMask(mask.data(), data.data(), n)) continue;
        VL_UnmungePic(data.data(), w, h);
        if (DataFitsMask(mask.data(), data.data(), n)) dataMunged = true;
    }
    for (Chunk& c : p.chunks) {
        if (!c.decoded) continue;
        uint32_t w, h;
        if ((c.kind == K_PIC || c.kind == K_PICM || c.kind == K_SPRITE) && ItemSize(p, c, w, h)) {
            // n is the length of the mask block in a masked item and of the whole picture in a
            // K_PIC, so the first call suits both and the data block begins at n.
            const size_t n = size_t(w) * h;
            VL_UnmungePic(c.data.data(), w, h);
            if (IsMasked(c.kind) && dataMunged) VL_UnmungePic(c.data.data() + n, w, h);
        } else if (c.kind == K_TILE8 || c.kind == K_TILE16 || c.kind == K_TILE32) {
            // Masked tiles are not in this list and keep their bytes as decoded.
            const uint32_t px = uint32_t(TilePixels(c.kind));
            // A set coded whole holds many tiles, each reordered by itself: 640 bytes of 8x8 tiles
            // are ten steps of 64. An incomplete tile at the end is left alone.
            for (size_t at = 0; at + px * px <= c.data.size(); at += px * px) VL_UnmungePic(c.data.data() + at, px, px);
        }
    }
}

// ---------------------------------------------------------------- .TMP files

void CompareTmp(Package& p, const std::string& dir) {
    // The folder is read once for all kinds. If it cannot be opened, ec takes the error, the list
    // stays empty, and every kind that has chunks is reported missing.
    std::vector<std::string> entries;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(dir, ec)) entries.push_back(e.path().filename().string());
    for (int k = K_FONT; k <= K_TILE32M; k++) {
        const std::string name = datakinds[DataKind(Kind(k))].tmpname;
        std::string found;
        for (const auto& e : entries) {
            // The name on disk is put in upper case for the comparison but kept as it is in found,
            // which a case-sensitive file system needs to open it.
            std::string u = e;
            for (char& ch : u) ch = char(std::toupper(static_cast<unsigned char>(ch)));
            if (u == name) found = e;
        }
        // first holds the chunk number at which each kind starts, so equal neighbours mean the
        // kind has no chunks, and then a missing file is no fault.
        const bool any = p.first[k + 1] > p.first[k];
        if (found.empty()) {
            if (any) p.Fail(name, std::string("is missing: cannot compare the ") + KindName(Kind(k)) + " chunks");
            continue;
        }
        std::ifstream in(fs::path(dir) / found, std::ios::binary);
        std::vector<uint8_t> tmp((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // Where the next chunk's bytes should begin. The file holds the items in chunk order
        // without a trace of sparse ones, which are therefore skipped without moving pos.
        size_t pos = 0;
        for (const Chunk& c : p.chunks) {
            if (c.kind != k || c.sparse) continue;
            // Without the decoded length nobody can tell where the following chunks begin, so the
            // comparison of this kind ends here.
            if (!c.decoded) {
                p.Fail(name, "chunk " + std::to_string(c.number) + " could not be decoded; comparison stops");
                // One past the size stops the test for surplus bytes below from adding a second
                // message.
                pos = tmp.size() + 1;
                break;
            }
            std::vector<uint8_t> want(c.data);
            if (pos + want.size() > tmp.size()) {
                p.Fail(name, "ends at " + std::to_string(tmp.size()) + ", before the bytes of chunk " +
                                 std::to_string(c.number));
                pos = tmp.size() + 1;
                break;
            }
            std::vector<uint8_t> have(tmp.begin() + long(pos), tmp.begin() + long(pos + want.size()));
            // Unmasked VGA tiles are stored in plane order in their .TMP file too.
            if (p.files.munged && p.files.adapter == 'V' && (k == K_TILE8 || k == K_TILE16 || k == K_TILE32)) {
                // UnmungeItems has already put the package's tiles in pixel order, so the bytes
                // read here must be brought to the same order first.
                const uint32_t px = uint32_t(TilePixels(Kind(k)));
                for (size_t at = 0; at + px * px <= have.size(); at += px * px) VL_UnmungePic(have.data() + at, px, px);
            }
            if (have != want) {
                size_t i = 0;
                while (have[i] == want[i]) i++;
                p.Fail(name, "chunk " + std::to_string(c.number) + " (" + KindName(c.kind) + ") differs from the bytes at " +
                                 std::to_string(pos) + ", first at byte " + std::to_string(i));
            }
            // Moves on after a difference too: the lengths agree, so later chunks can still be
            // compared.
            pos += want.size();
        }
        if (pos < tmp.size())
            p.Fail(name, "holds " + std::to_string(tmp.size() - pos) + " bytes more than the package's " +
                             KindName(Kind(k)) + " chunks");
    }
}

// ---------------------------------------------------------------- export

static std::string Json(const std::string& s) {
    std::string o = "\"";
    for (unsigned char ch : s) {
        if (ch == '"' || ch == '\\') o += '\\', o += char(ch);
        else if (ch < 0x20 || ch >= 0x7F) {
            char b[8];
            std::snprintf(b, sizeof b, "\\u%04x", ch);
            o += b;
        } else o += char(ch);
    }
    return o + "\"";
}

static std::string FileSafe(const std::string& s) {
    // Symbols become parts of file names here; "A/B C" turns into A_B_C, so a symbol cannot add a
    // folder to the path. Two symbols may end up alike, but the chunk number in front keeps the
    // files apart.
    std::string o;
    for (unsigned char ch : s) o += std::isalnum(ch) || ch == '_' || ch == '-' ? char(ch) : '_';
    return o;
}

static bool Save(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream o(path, std::ios::binary);
    o.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return bool(o);
}

namespace {

// One export: the files it writes and what the manifest says of each chunk.
struct Exporter {
    const Package& p;
    const std::string& dir;
    const Palette& pal;
    std::ostream& err;
    // Initialised from p, so p must stay declared above a, and a above ppb: members are set up in
    // the order of their declaration.
    const char a = p.files.adapter;
    const int ppb = PixelsPerByte(a);
    // Goes to false at the first file that cannot be written and stays there, while the export
    // carries on with the rest.
    bool ok = true;
    // Filled by TileSheets and Items and read by Manifest, which is why Manifest runs last.
    std::map<uint32_t, std::string> files;   // chunk -> exported file
    // Text ready to paste behind a chunk's last field, each field starting with a comma.
    std::map<uint32_t, std::string> extra;   // chunk -> extra JSON fields

    Exporter(const Package& package, const std::string& folder, const Palette& palette, std::ostream& errors)
        : p(package), dir(folder), pal(palette), err(errors) {}
    bool Png(const std::string& file, const Image& img) {
        std::string why;
        if (!WritePNG((fs::path(dir) / file).string(), img, pal, why)) {
            err << "tilmak-unpack: " << file << ": " << why << "\n";
            ok = false;
            return false;
        }
        return true;
    }
    void TileSheets();
    bool FontSheet(const Chunk& c, const std::string& stem, std::ostringstream& x);
    void Items();
    void Manifest();
};

// Tile sheets: every page of a kind as it was grabbed, the tiles where
// they sat (which grid a page was, the package does not say: see
// PlaceTiles).
void Exporter::TileSheets() {
    for (int k = K_TILE8; k <= K_TILE32M; k++) {
        std::vector<const Chunk*> chunks;
        for (const Chunk& c : p.chunks)
            if (c.kind == k) chunks.push_back(&c);
        if (chunks.empty()) continue;
        const int px = TilePixels(Kind(k));
        // imgs and of grow in step, one entry per tile drawn. Pointers into imgs are taken only
        // after this loop, because push_back can move the images to new memory.
        std::vector<Image> imgs;
        std::vector<const Chunk*> of;   // the chunk of each image
        for (const Chunk* c : chunks) {
            if (c->sparse || !c->decoded) continue;
            // A masked tile stored without its mask has the size and layout of the plain kind;
            // treating it as masked would take its first block of pixels for a mask.
            const bool masked = IsMasked(c->kind) && !c->noMask;
            const uint32_t each = TileBytes(c->noMask ? PlainKind(Kind(k)) : Kind(k), a);
            for (size_t at = 0; at + each <= c->data.size(); at += each) {
                imgs.push_back(ItemImage(c->data.data() + at, a, uint32_t(px / ppb), uint32_t(px), masked));
                of.push_back(c);
            }
        }
        std::vector<SheetPage> pages;
        if (chunks[0]->wholeSet) {
            std::vector<const Image*> set;
            for (const Image& img : imgs) set.push_back(&img);
            const uint32_t grabbed = p.info[datakinds[DataKind(Kind(k))].infonum];
            pages = PlaceSet(set, grabbed);
            // The sheet is the page only up to the set's first empty slot.
            const uint32_t slots = SetSlots(set.size(), grabbed);
            if (!pages.empty() && slots > set.size())
                err << "tilmak-unpack: note: " << SheetFile(KindName(Kind(k)), 0) << ": the " << KindName(Kind(k))
                    << " set, coded whole, keeps no empty slots: its " << set.size()
                    << " tiles stand in the slots in order, numbered by their place in the set; its pages had "
                    << slots - set.size() << " empty slot" << (slots - set.size() == 1 ? "" : "s")
                    << ", and from the first on the tiles do not stand where they sat\n";
        } else {
            std::vector<const Image*> each;
            size_t next = 0;
            // Sparse and undecoded chunks get nullptr, so that the index in each stays the tile
            // number. With tile 1 of three sparse, of holds chunks 0 and 2, and each becomes image
            // 0, nullptr, image 1.
            for (const Chunk* c : chunks) each.push_back(next < of.size() && of[next] == c ? &imgs[next++] : nullptr);
            pages = PlaceTiles(px, each);
        }
        for (size_t n = 0; n < pages.size(); n++) {
            const std::string file = SheetFile(KindName(Kind(k)), n);
            const Sheet sh = DrawSheet(pages[n], pal);
            std::string why;
            if (!pngfile::WritePngFile((fs::path(dir) / file).string(), sh.width, sh.height, true, sh.rgba.data(), why)) {
                err << "tilmak-unpack: " << file << ": " << why << "\n";
                ok = false;
                continue;
            }
            // A set's one chunk is listed with its first page.
            for (const SheetTile& t : pages[n].tiles) {
                // In a set t.number is the place within the set, not an index into chunks, so the
                // set's own chunk is taken.
                const uint32_t chunk = chunks[0]->wholeSet ? chunks[0]->number : chunks[t.number]->number;
                if (!files.count(chunk)) files[chunk] = file;
            }
        }
    }
}

// 16 x 16 cells in code order; the pixel below each character, right of its
// last column, marks its width as on a font page. False for a chunk that is
// no font.
bool Exporter::FontSheet(const Chunk& c, const std::string& stem, std::ostringstream& x) {
    FontChunk f;
    std::string why;
    // ParseFont checks the records against the chunk, which the drawing below depends on when it
    // adds f.record[i] to the data pointer.
    if (!ParseFont(c.data, a, c.kind == K_FONTM, f, why)) return false;
    int maxw = 1;
    for (int i = 0; i < 256; i++) maxw = std::max<int>(maxw, f.widths[i]);
    // One column and one row more than the largest character, for the width mark: widths up to 8
    // and a height of 10 give cells of 9 x 11 and a sheet of 144 x 176.
    const int cw = maxw + 1, ch = f.height + 1;
    Image sheet(16 * cw, 16 * ch);
    const uint8_t mark = a == 'C' ? 3 : 15;
    x << ", \"height\": " << f.height << ", \"widths\": {";
    bool firstw = true;
    for (int i = 0; i < 256; i++) {
        // Width 0 means the code has no character, and its cell stays transparent.
        if (!f.widths[i]) continue;
        const int cx = (i % 16) * cw, cy = (i / 16) * ch;
        sheet.Blit(FontCharImage(c.data.data() + f.record[i], a, f.widths[i], uint32_t(f.height), f.masked), cx, cy);
        sheet.Put(cx + f.widths[i], cy + f.height, mark, true);
        x << (firstw ? "" : ", ") << "\"" << i << "\": " << int(f.widths[i]);
        firstw = false;
    }
    x << "}";
    // A failed write is already noted in ok; the result stays true because the chunk is a font,
    // and its height and widths still reach the manifest.
    if (Png(stem + ".png", sheet)) files[c.number] = stem + ".png";
    return true;
}

// Pictures, sprites, fonts and external data as files; what the tables and
// bit arrays hold as manifest fields.
void Exporter::Items() {
    for (const Chunk& c : p.chunks) {
        if (!c.decoded) continue;
        // Chunk 37, a picture named TITLE, gives 0037_PIC_TITLE; padding to four digits keeps the
        // files in chunk order up to 9999, and larger numbers go unpadded.
        const std::string stem = (c.number < 10000 ? std::string(4 - std::min<size_t>(4, std::to_string(c.number).size()), '0') : "") +
                                 std::to_string(c.number) + "_" + KindName(c.kind) +
                                 (c.name.empty() ? "" : "_" + FileSafe(c.name));
        std::ostringstream x;
        if (c.kind == K_PIC || c.kind == K_PICM || c.kind == K_SPRITE) {
            uint32_t w, h;
            // A picture whose size and data disagree gets neither file nor fields; ItemSize also
            // vouches for the item number used on spriteTable below.
            if (!ItemSize(p, c, w, h) || !w || !h) continue;
            x << ", \"width\": " << w * ppb << ", \"height\": " << h;
            if (c.kind == K_SPRITE) {
                const SprStruct& s = p.spriteTable[c.item];
                x << ", \"orgx\": " << s.orgx << ", \"orgy\": " << s.orgy << ", \"xl\": " << s.xl << ", \"yl\": " << s.yl
                  << ", \"xh\": " << s.xh << ", \"yh\": " << s.yh << ", \"shifts\": " << s.shifts;
            }
            if (Png(stem + ".png", ItemImage(c.data.data(), a, w, h, IsMasked(c.kind)))) files[c.number] = stem + ".png";
        } else if (c.kind == K_FONT || c.kind == K_FONTM) {
            if (!FontSheet(c, stem, x)) continue;
        } else if (c.kind == K_EXTERN) {
            if (Save((fs::path(dir) / (stem + ".bin")).string(), c.data)) files[c.number] = stem + ".bin";
            else {
                err << "tilmak-unpack: " << stem << ".bin: cannot be written\n";
                ok = false;
            }
        } else if (c.kind == K_STRUCTPIC || c.kind == K_STRUCTPICM) {
            const auto& t = c.kind == K_STRUCTPIC ? p.picTable : p.picmTable;
            x << ", \"entries\": [";
            for (size_t i = 0; i < t.size(); i++)
                x << (i ? ", " : "") << "{\"width\": " << t[i].width << ", \"height\": " << t[i].height << "}";
            x << "]";
        } else if (c.kind == K_STRUCTSPRITE) {
            x << ", \"entries\": " << p.spriteTable.size();
        } else if (c.kind >= K_T8BITS && c.kind <= K_T32BITS) {
            x << ", \"bits\": \"";
            for (uint8_t b : c.data)
                for (int i = 7; i >= 0; i--) x << ((b >> i) & 1);
            x << "\"";
        } else if (c.wholeSet) {
            x << ", \"tiles\": " << c.tiles;
        }
        if (c.noMask) x << ", \"noMask\": true";
        extra[c.number] = x.str();
    }

}

void Exporter::Manifest() {
    std::ofstream m(fs::path(dir) / "manifest.json");
    const auto& pf = p.files;
    m << "{\n  \"graphics\": " << Json(pf.graphName) << ",\n  \"header\": " << Json(pf.headName)
      << ",\n  \"dictionary\": " << Json(pf.dictName) << ",\n  \"information\": " << Json(pf.infoName)
      << ",\n  \"headerSource\": " << (p.haveH ? Json(pf.hName) : "null") << ",\n  \"adapter\": \"" << pf.adapter
      << "\",\n  \"extension\": " << Json(pf.ext) << ",\n  \"entryBytes\": " << p.entrySize
      << ",\n  \"munged\": " << (pf.munged ? "true" : "false") << ",\n  \"chunks\": [\n";
    for (size_t i = 0; i < p.chunks.size(); i++) {
        const Chunk& c = p.chunks[i];
        m << "    {\"number\": " << c.number << ", \"kind\": \"" << KindName(c.kind) << "\", \"title\": \""
          << KindTitle(c.kind) << "\", \"item\": " << c.item << ", \"name\": " << Json(c.name);
        // A sparse tile has no place in the graphics file; an offset of -1 in another chunk is
        // unknown and becomes null as well. The ratio loses its '%' so that it is a JSON number.
        if (c.sparse) m << ", \"sparse\": true, \"offset\": null";
        else
            m << ", \"sparse\": false, \"offset\": " << (c.offset < 0 ? std::string("null") : std::to_string(c.offset))
              << ", \"coded\": " << c.coded << ", \"decoded\": "
              << (c.decoded ? std::to_string(c.decodedLen) : std::string("null")) << ", \"ratio\": "
              << (c.decoded && c.decodedLen ? Ratio(c.coded, c.decodedLen).substr(0, Ratio(c.coded, c.decodedLen).size() - 1)
                                            : std::string("null"));
        if (files.count(c.number)) m << ", \"file\": " << Json(files[c.number]);
        // For a chunk that Items passed over, extra[] makes an empty string, so nothing is added.
        // The comma is left out after the last chunk, which JSON requires.
        m << extra[c.number] << "}" << (i + 1 < p.chunks.size() ? "," : "") << "\n";
    }
    m << "  ],\n  \"lumps\": [";
    for (size_t i = 0; i < p.h.lumps.size(); i++)
        m << (i ? ", " : "") << "{\"name\": " << Json(p.h.lumps[i].name) << ", \"first\": " << p.h.lumps[i].first
          << ", \"last\": " << p.h.lumps[i].last << "}";
    m << "]\n}\n";
    if (!m) {
        err << "tilmak-unpack: manifest.json: cannot be written\n";
        ok = false;
    }
}

}  // namespace

bool ExportPackage(const Package& p, const std::string& dir, const Palette& pal, std::ostream& err) {
    std::error_code ec;
    // The error is not looked at here, because a folder that already exists is fine; what counts
    // is whether there is a folder afterwards.
    fs::create_directories(dir, ec);
    if (!fs::is_directory(dir, ec)) {
        err << "tilmak-unpack: " << dir << ": cannot create the folder\n";
        return false;
    }
    Exporter e(p, dir, pal, err);
    e.TileSheets();
    e.Items();
    e.Manifest();
    return e.ok;
}

// ---------------------------------------------------------------- command line

static const char* const usage =
    "usage: tilmak-unpack list   [DIR] [-C|-E|-V] [EXT] [-X]\n"
    "       tilmak-unpack verify [DIR] [-C|-E|-V] [EXT] [-X] [--tmp[=TMPDIR]]\n"
    "       tilmak-unpack export [DIR] [-C|-E|-V] [EXT] [-X] --out OUTDIR [--palette FILE]\n"
    "       tilmak-unpack chunks [DIR] [-C|-E|-V] [EXT] [--data FILE]\n"
    "       tilmak-unpack --help | --version\n"
    "DIR is the folder of the package (default: the current one); the adapter letter\n"
    "and the extension are needed only when it holds several packages. -X reads a\n"
    "VGA package built with -X (items in plane order).\n";

static const char* const details =
    "\nCommands:\n"
    "  list      one line per chunk (number, kind, symbol, offset, coded and decoded\n"
    "            size, ratio), then the totals of every kind\n"
    "  verify    decodes every chunk and checks the package as tilmak wrote it;\n"
    "            the exit status is 0 only when every check holds\n"
    "  export    writes into OUTDIR a PNG of every picture and sprite, a sheet per\n"
    "            font, a sheet per page of every tile kind (the tiles where they\n"
    "            sat on the page, twice as large, with their numbers), the external\n"
    "            data files, and manifest.json listing every chunk\n"
    "  chunks    for programs: one line per chunk, its number, offset, coded\n"
    "            bytes (without the length prefix), decoded bytes and flags\n"
    "            (p: a length prefix, s: sparse, -: neither)\n"
    "Options:\n"
    "  -C, -E, -V          the adapter letter of the package\n"
    "  EXT                 the extension of the package (BEGIN's)\n"
    "  -X                  the package was built with -X\n"
    "  --tmp[=TMPDIR]      verify: compare every item with the .TMP files a run\n"
    "                      with -L left in TMPDIR (default: DIR)\n"
    "  --out OUTDIR        export: the folder to write into\n"
    "  --data FILE         chunks: write the decoded bytes of every chunk, one after\n"
    "                      the other in chunk order, into FILE\n"
    "  --palette FILE      export: the VGA colours, from a palette file as tilmak's\n"
    "                      --palette takes it: an ILBM or PBM screen (its CMAP), an\n"
    "                      indexed PNG, a GIMP .gpl, a JASC .pal or 768 bytes of RGB\n"
    "                      (CGA and EGA use the adapter's own)\n"
    "  --help, -h          this text\n"
    "  --version           the version of this build\n"
    "Exit status: 0 all is well, 1 a damaged package or a failed export, 2 a wrong\n"
    "command line. Every fault is one line on standard error naming its file.\n";

// TILMAK_VERSION and TILMAK_BUILD must be macros for string literals, since the pieces are joined
// at compile time.
static std::string VersionLine() { return "tilmak-unpack " TILMAK_VERSION " (" TILMAK_BUILD ")\n"; }

namespace {

// The command line, read.
struct UnpackArgs {
    // An empty ext and an adapter of 0 mean not given, and FindPackage then takes the single
    // package it finds; an empty tmpDir means the package's own folder.
    std::string cmd, dir = ".", ext, outDir, palette, tmpDir, dataFile;
    bool haveDir = false, tmp = false, munged = false;
    char adapter = 0;
};

constexpr int GO_ON = -1;

// The words after the command; GO_ON, or the exit status the line ends with.
int ReadWords(const std::vector<std::string>& args, std::ostream& out, std::ostream& err, UnpackArgs& u) {
    for (size_t i = 1; i < args.size(); i++) {
        const std::string& a = args[i];
        // Takes both "--out DIR" and "--out=DIR". The first form advances i, so the value is not
        // read again as a name; when the value is missing it returns false and the word ends up as
        // an unknown option.
        auto value = [&](const std::string& opt, std::string& v) {
            if (a == opt) {
                if (i + 1 >= args.size()) return false;
                v = args[++i];
                return true;
            }
            if (a.rfind(opt + "=", 0) == 0) {
                v = a.substr(opt.size() + 1);
                return true;
            }
            return false;
        };
        // Tests run from the exact options to the general cases: the check for a leading '-' must
        // follow them all, or it would reject known options.
        if (a == "-C" || a == "-E" || a == "-V" || a == "-c" || a == "-e" || a == "-v") u.adapter = char(std::toupper(a[1]));
        else if (a == "-X" || a == "-x") u.munged = true;
        else if (a == "--tmp") u.tmp = true;
        else if (a.rfind("--tmp=", 0) == 0) u.tmp = true, u.tmpDir = a.substr(6);
        else if (value("--out", u.outDir) || value("--palette", u.palette) || value("--data", u.dataFile)) {
        } else if (a == "--help") {
            out << usage << details;
            return 0;
        } else if (a == "--version") {
            out << VersionLine();
            return 0;
        } else if (!a.empty() && a[0] == '-') {
            err << "tilmak-unpack: unknown option '" << a << "'\n" << usage;
            return 2;
        } else if (!u.haveDir && u.ext.empty() && (fs::is_directory(a) || a.find('/') != std::string::npos)) {
            // No extension holds a '/': such a word is a folder, there or not.
            u.dir = a, u.haveDir = true;
        } else if (u.ext.empty()) {
            // Once an extension is taken, the folder test above no longer applies, so DIR has to
            // come before EXT.
            u.ext = a;
        } else {
            err << "tilmak-unpack: too many names on the command line ('" << a << "')\n" << usage;
            return 2;
        }
    }
    return GO_ON;
}

// The whole command line; GO_ON, or the exit status it ends with.
int ReadArgs(const std::vector<std::string>& args, std::ostream& out, std::ostream& err, UnpackArgs& u) {
    if (args.empty()) {
        err << usage;
        return 2;
    }
    if (args[0] == "--help" || args[0] == "-h" || args[0] == "-?") {
        out << usage << details;
        return 0;
    }
    if (args[0] == "--version") {
        out << VersionLine();
        return 0;
    }
    u.cmd = args[0];
    if (u.cmd != "list" && u.cmd != "verify" && u.cmd != "export" && u.cmd != "chunks") {
        err << "tilmak-unpack: unknown command '" << u.cmd << "'\n" << usage;
        return 2;
    }
    if (int status = ReadWords(args, out, err, u); status != GO_ON) return status;
    // An option that does not belong to the command is refused rather than ignored, so a mistyped
    // call does not seem to have worked.
    if (u.tmp && u.cmd != "verify") {
        err << "tilmak-unpack: --tmp belongs to verify\n";
        return 2;
    }
    if (u.cmd == "export" && u.outDir.empty()) {
        err << "tilmak-unpack: export needs --out DIR\n";
        return 2;
    }
    if (u.cmd != "export" && (!u.outDir.empty() || !u.palette.empty())) {
        err << "tilmak-unpack: --out and --palette belong to export\n";
        return 2;
    }
    if (u.cmd != "chunks" && !u.dataFile.empty()) {
        err << "tilmak-unpack: --data belongs to chunks\n";
        return 2;
    }
    return GO_ON;
}

// export's colours: the adapter's, or those of a palette file as tilmak's
// --palette takes them; false when the file cannot be used.
bool ReadPalette(const Package& p, const UnpackArgs& u, Palette& pal, std::ostream& err) {
    pal = DefaultPalette(p.files.adapter);
    if (u.palette.empty()) {
        if (p.files.adapter == 'V')
            err << "tilmak-unpack: note: no --palette: the VGA colours are the BIOS's start-up colours, which "
                   "need not be the game's; give the palette the game sets (a screen of the project, or the "
                   "file of tilmak's --palette) with --palette FILE\n";
        return true;
    }
    std::error_code ec;
    // Asked separately, because on some systems a folder can be opened as a stream and only the
    // reading fails.
    if (fs::is_directory(u.palette, ec)) {
        err << "tilmak-unpack: " << u.palette << ": is a folder, not a palette file\n";
        return false;
    }
    std::ifstream in(u.palette, std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The iterators do not touch the stream's state, so good() still tells whether the file
    // opened. An empty file passes this test and is left to PaletteFromFile.
    if (!in.good() && bytes.empty()) {
        err << "tilmak-unpack: " << u.palette << ": cannot be read\n";
        return false;
    }
    std::string why;
    if (!PaletteFromFile(bytes, pal, why)) {
        err << "tilmak-unpack: " << u.palette << ": " << why << "\n";
        return false;
    }
    return true;
}

}  // namespace

int UnpackMain(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    UnpackArgs u;
    if (int status = ReadArgs(args, out, err, u); status != GO_ON) return status;

    PackageFiles files;
    std::string why;
    // The hint below hangs on FindPackage's message starting with "no package", so a change of
    // that wording would silence it.
    if (!FindPackage(u.dir, u.adapter, u.ext, files, why)) {
        // The word taken for an extension may have been meant as the folder.
        if (!u.haveDir && !u.ext.empty() && why.rfind("no package", 0) == 0)
            why = "there is no folder '" + u.ext + "', and " + why;
        err << "tilmak-unpack: " << why << "\n";
        return 1;
    }
    files.munged = u.munged;
    Package p = ReadPackage(std::move(files), u.cmd == "verify");
    // chunks gives the bytes as a game's loader expands them, in plane order.
    if (u.cmd != "chunks") UnmungeItems(p);
    // Runs after UnmungeItems and before status is set, because the differences it finds are added
    // to p.faults.
    if (u.tmp) CompareTmp(p, u.tmpDir.empty() ? u.dir : u.tmpDir);

    // Taken from the faults first, so listing or exporting a damaged package still works but ends
    // with 1.
    int status = p.faults.empty() ? 0 : 1;
    if (u.cmd == "list") ListPackage(p, out);
    if (u.cmd == "chunks" && !ListChunks(p, u.dataFile, out)) {
        err << "tilmak-unpack: " << u.dataFile << ": cannot be written\n";
        status = 1;
    }
    if (u.cmd == "export") {
        Palette pal;
        // Read before the export folder is made, so a bad palette file leaves nothing behind.
        if (!ReadPalette(p, u, pal, err)) return 1;
        if (!ExportPackage(p, u.outDir, pal, err)) status = 1;
        else out << "exported " << p.chunks.size() << " chunks of " << p.files.graphName << " to " << u.outDir << "\n";
    }
    for (const Fault& f : p.faults) err << "tilmak-unpack: " << f.file << ": " << f.message << "\n";
    if (u.cmd == "verify") {
        if (p.faults.empty())
            out << p.files.graphName << ": " << p.numall << " chunks, every check holds\n";
        else
            out << p.files.graphName << ": " << p.faults.size() << " fault" << (p.faults.size() == 1 ? "" : "s") << "\n";
    }
    return status;
}

}  // namespace tilmak::unpack

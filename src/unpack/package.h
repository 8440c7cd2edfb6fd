// Reading a built package back: the graphics, header, dictionary and
// information files and the .H header source, decoded chunk by chunk.
// Everything here works on bytes in memory, so a damaged file can only ever
// produce faults, never a read outside what was given.
#pragma once
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/adapters.h"
#include "core/kinds.h"
#include "core/types.h"

namespace tilmak::unpack {

// The kinds of chunk in their order in the graphics file: the special
// chunks (specialchunks of core/kinds.h), the item chunks of every data kind
// in fileorder, the external data.
enum Kind : int {
    K_STRUCTPIC, K_STRUCTPICM, K_STRUCTSPRITE, K_T8BITS, K_T16BITS, K_T32BITS,
    K_FONT, K_FONTM, K_PIC, K_PICM, K_SPRITE,
    K_TILE8, K_TILE8M, K_TILE16, K_TILE16M, K_TILE32, K_TILE32M,
    K_EXTERN, K_COUNT
};
const char* KindName(Kind k);        // "PIC", "TILE16M", "STRUCTSPRITE", ...
const char* KindTitle(Kind k);       // "picture", "masked 16x16 tile", ...
bool IsSpecial(Kind k);
bool IsItem(Kind k);                 // the chunks of a data kind: K_FONT to K_TILE32M
datakind DataKind(Kind k);           // of an item kind
Kind ItemKind(datakind d);
bool IsTile(Kind k);
bool IsMasked(Kind k);               // FONTM, PICM, SPRITE and the masked tiles
Kind PlainKind(Kind k);              // the kind of the same items without a mask
int TilePixels(Kind k);              // 8, 16 or 32; 0 for other kinds
// The adapters row of a letter; any other letter reads as VGA.
const AdapterStruct& AdapterOf(char letter);
// Tile size in bytes for the adapter letter ('C', 'E', 'V'), as the grabber stores it.
uint32_t TileBytes(Kind k, char adapter);

// The file contents of one package, as found on disk (or made by a test).
struct PackageFiles {
    char adapter = 'E';
    std::string ext;
    std::string graphName, headName, dictName, infoName, hName;
    std::optional<std::vector<uint8_t>> graph, head, dict, info;
    std::optional<std::string> hsource;
    bool munged = false;  // built with -X: VGA items in plane order
};

struct Fault {
    std::string file;     // the file the fault lies in
    std::string message;
};

struct Chunk {
    uint32_t number = 0;
    Kind kind = K_EXTERN;
    uint32_t item = 0;        // number within its kind (tile number for tiles)
    std::string name;         // symbol from the header source, if any
    bool sparse = false;
    bool wholeSet = false;    // an 8x8 tile set coded as one chunk
    uint32_t tiles = 0;       // tiles in a whole-set chunk
    bool noMask = false;      // masked tile stored without its mask (-BIT)
    int64_t offset = -1;      // in the graphics file; -1 sparse or unknown
    uint32_t coded = 0;       // coded bytes, prefix excluded
    uint32_t decodedLen = 0;  // uncompressed bytes
    bool decoded = false;     // data holds the decoded bytes
    std::vector<uint8_t> data;
};

struct Lump {
    std::string name;
    int32_t first = 0, last = 0;
};

// The parts of the header source a reader needs.
struct HeaderSource {
    std::map<std::string, int32_t> defines;      // NUMPICS, STARTTILE16, STRUCTPIC, ...
    std::map<int32_t, std::string> names;        // chunk number -> enumeration symbol
    std::vector<Lump> lumps;
    std::vector<std::string> problems;           // lines that could not be read
};
HeaderSource ParseHeaderSource(const std::string& text);

struct Package {
    PackageFiles files;
    std::vector<Fault> faults;
    int entrySize = 3;
    uint32_t numall = 0;
    std::vector<int64_t> offsets;   // header entries; -1 for a sparse tile
    uint16_t info[23] = {};
    bool haveInfo = false;
    bool haveH = false;
    HeaderSource h;
    uint32_t first[K_COUNT + 1] = {};   // first chunk number of every kind; [K_COUNT] = numall
    bool t8PerTile = false;
    huffnode dict[256] = {};        // as read from the file
    bool dictOk = false;
    int minDepth = 0, maxDepth = 0;
    std::vector<Chunk> chunks;      // numall of them, in number order
    std::vector<PicStruct> picTable, picmTable;
    std::vector<SprStruct> spriteTable;

    void Fail(const std::string& file, const std::string& message) { faults.push_back({file, message}); }
};

// Decodes the package, walking the graphics file chunk by chunk and holding
// the header's offsets, the section markers and the coded sizes against it.
// verify adds the checks of the items (table, font and bit-array sizes), of
// the information file and of the header source.
Package ReadPackage(PackageFiles files, bool verify);

// Finds a package in dir: adapter 0 and ext "" take whatever single package is
// there. Returns false with a message when none or several match.
bool FindPackage(const std::string& dir, char adapter, const std::string& ext, PackageFiles& files,
                 std::string& error);

// The package file names for an adapter letter and extension.
std::string GraphName(char adapter, const std::string& ext);
std::string HeadName(char adapter, const std::string& ext);
std::string DictName(char adapter, const std::string& ext);
std::string InfoName(char adapter, const std::string& ext);
std::string HName(char adapter, const std::string& ext);

// Bits the code of the dictionary gives each byte value (0: no leaf reached).
void CodeLengths(const huffnode* dict, int lengths[256]);

}  // namespace tilmak::unpack

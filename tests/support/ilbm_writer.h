// A small writer of IFF ILBM and PBM screen files for test fixtures, with
// switches that make the faults a reader has to survive.
#pragma once
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace tilmak::test {

// A picture as colour numbers, one byte per pixel, row by row.
struct Picture {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> pixels;    // width * height colour numbers
    std::vector<uint8_t> palette;   // 3 bytes per colour; empty: the CGA's or EGA's colours for 2 or
                                    // 4 planes, else a grey ramp of 2^planes colours
};

// Picture of the given size filled with one colour.
Picture MakePicture(int width, int height, uint8_t colour = 0);

struct Chunk {
    std::string id;                 // 4 characters
    std::vector<uint8_t> data;
    bool pad = true;                // pad byte behind odd-length data
};

struct IlbmOptions {
    bool pbm = false;               // form type "PBM " (chunky), else "ILBM" (planar)
    int planes = 4;                 // bit planes of an ILBM body; a PBM is always 8
    bool compress = false;          // ByteRun1-code every plane row (PBM row)

    // Header fields as written; -1 takes the value that matches the body.
    int headerPlanes = -1;
    int headerCompression = -1;
    int headerWidth = -1;
    int headerHeight = -1;
    uint8_t masking = 0;

    // Bytes per plane row (per PBM row); -1: the IFF row length, padded to a
    // whole 16-bit word.
    int rowBytes = -1;

    std::string formId = "FORM";
    std::string formType;           // empty: "ILBM" or "PBM "
    std::string firstId = "BMHD";   // identifier of the header chunk

    bool writeCMAP = true;
    bool writeBODY = true;
    std::vector<Chunk> beforeCMAP;  // between BMHD and CMAP
    std::vector<Chunk> beforeBODY;  // between CMAP and BODY
    std::vector<Chunk> afterBODY;

    std::optional<std::vector<uint8_t>> body;   // BODY data written as given
    size_t truncateTo = std::numeric_limits<size_t>::max();   // cut the file here
};

// The whole file, from "FORM" on.
std::vector<uint8_t> MakeILBM(const Picture& pic, const IlbmOptions& opt = {});
// A 320x200 EGA screen of colours from a random-number sequence: another seed, other bytes.
std::vector<uint8_t> NoiseScreen(uint32_t seed);

// ByteRun1 code of one row, in the usual packer's form (runs of 3 or more
// become repeat codes, never the 128 no-op).
std::vector<uint8_t> PackRow(const uint8_t* data, size_t n);

// The uncoded BODY rows of a picture, as MakeILBM would write them.
std::vector<uint8_t> BodyRows(const Picture& pic, const IlbmOptions& opt = {});

// One IFF chunk: identifier, big-endian length, data, pad byte if odd.
std::vector<uint8_t> ChunkBytes(const Chunk& c);

void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes);
std::vector<uint8_t> ReadFile(const std::string& path);

}  // namespace tilmak::test

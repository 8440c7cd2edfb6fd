/*
 * Turns a picture into the bytes of an IFF file in memory. MakeILBM builds the header, colour map
 * and body as separate byte vectors, wraps each with ChunkBytes, and adds the FORM wrapper last,
 * when the total size is known. RowsOf lays out the pixels for both MakeILBM and BodyRows, so a
 * test can compare a decoded body with the rows that went in. An option that changes one part
 * leaves the others as they were, so a header can disagree with its body.
 */
#include "support/ilbm_writer.h"

#include <fstream>
#include <iterator>
#include <stdexcept>

namespace tilmak::test {
namespace {

// IFF numbers are big-endian, so the high byte goes first: 0x0000010C is stored as 00 00 01 0C.
void Put32(std::vector<uint8_t>& v, uint32_t x) {
    v.push_back(uint8_t(x >> 24));
    v.push_back(uint8_t(x >> 16));
    v.push_back(uint8_t(x >> 8));
    v.push_back(uint8_t(x));
}

void Put16(std::vector<uint8_t>& v, uint16_t x) {
    v.push_back(uint8_t(x >> 8));
    v.push_back(uint8_t(x));
}

void PutId(std::vector<uint8_t>& v, const std::string& id) {
    // An identifier takes exactly four bytes: a shorter one is filled up with spaces, a longer one
    // is cut.
    for (size_t i = 0; i < 4; i++) v.push_back(i < id.size() ? uint8_t(id[i]) : uint8_t(' '));
}

int RowBytes(const Picture& pic, const IlbmOptions& opt) {
    if (opt.rowBytes >= 0) return opt.rowBytes;
    if (opt.pbm) return (pic.width + 1) & ~1;
    // Rounds up to whole 16-bit words: 320 pixels take 40 bytes, 321 take 42.
    return (pic.width + 15) / 16 * 2;
}

int BodyPlanes(const IlbmOptions& opt) { return opt.pbm ? 1 : opt.planes; }

// The plane rows (PBM: the one row) of picture row y, uncoded.
std::vector<std::vector<uint8_t>> RowsOf(const Picture& pic, const IlbmOptions& opt, int y) {
    int rb = RowBytes(pic, opt);
    std::vector<std::vector<uint8_t>> rows;
    for (int p = 0; p < BodyPlanes(opt); p++) {
        std::vector<uint8_t> row(size_t(rb), 0);
        for (int x = 0; x < pic.width; x++) {
            uint8_t c = pic.pixels[size_t(y) * size_t(pic.width) + size_t(x)];
            if (opt.pbm) {
                if (x < rb) row[size_t(x)] = c;
            } else if ((c >> p) & 1) {
                // The leftmost pixel is the top bit, so pixel 10 sets 0x20 in byte 1. Pixels
                // beyond a shortened row are dropped, and spare bytes of a lengthened one stay
                // zero.
                if (x / 8 < rb) row[size_t(x / 8)] |= uint8_t(0x80 >> (x % 8));
            }
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

}  // namespace

Picture MakePicture(int width, int height, uint8_t colour) {
    Picture p;
    p.width = width;
    p.height = height;
    p.pixels.assign(size_t(width) * size_t(height), colour);
    return p;
}

std::vector<uint8_t> PackRow(const uint8_t* data, size_t n) {
    std::vector<uint8_t> out;
    size_t i = 0;
    while (i < n) {
        size_t run = 1;
        while (i + run < n && run < 128 && data[i + run] == data[i]) run++;
        if (run >= 3) {
            // As a signed byte this is 1 - run: a run of 3 gives 254 and the longest, 128, gives
            // 129.
            out.push_back(uint8_t(257 - run));
            out.push_back(data[i]);
            i += run;
            continue;
        }
        // A literal stretch up to the next run of 3.
        size_t j = i;
        // A run of 3 at i was taken above, so the break cannot come before the first byte and the
        // outer loop moves on each time. The row 5 5 5 7 8 packs to 254 5 1 7 8.
        while (j < n && j - i < 128) {
            if (j + 2 < n && data[j] == data[j + 1] && data[j] == data[j + 2]) break;
            j++;
        }
        out.push_back(uint8_t(j - i - 1));
        out.insert(out.end(), data + i, data + j);
        i = j;
    }
    return out;
}

// Takes no notice of opt.compress or opt.body, but does follow opt.rowBytes and the plane count.
std::vector<uint8_t> BodyRows(const Picture& pic, const IlbmOptions& opt) {
    std::vector<uint8_t> body;
    for (int y = 0; y < pic.height; y++)
        for (auto& row : RowsOf(pic, opt, y)) body.insert(body.end(), row.begin(), row.end());
    return body;
}

std::vector<uint8_t> ChunkBytes(const Chunk& c) {
    std::vector<uint8_t> v;
    PutId(v, c.id);
    Put32(v, uint32_t(c.data.size()));
    v.insert(v.end(), c.data.begin(), c.data.end());
    // The pad byte is not counted in the length: 3 data bytes store length 3 but make a chunk of
    // 12 bytes.
    if (c.pad && (c.data.size() & 1)) v.push_back(0);
    return v;
}

std::vector<uint8_t> MakeILBM(const Picture& pic, const IlbmOptions& opt) {
    // RowsOf indexes the pixels without a check, so a wrong count has to stop here.
    if (pic.pixels.size() != size_t(pic.width) * size_t(pic.height))
        throw std::invalid_argument("MakeILBM: pixel count does not match the size");
    int planes = opt.pbm ? 8 : opt.planes;

    std::vector<uint8_t> bmhd;
    Put16(bmhd, uint16_t(opt.headerWidth >= 0 ? opt.headerWidth : pic.width));
    Put16(bmhd, uint16_t(opt.headerHeight >= 0 ? opt.headerHeight : pic.height));
    Put16(bmhd, 0);  // x
    Put16(bmhd, 0);  // y
    // The header overrides change only these fields; the colour map and body still follow the real
    // plane count.
    bmhd.push_back(uint8_t(opt.headerPlanes >= 0 ? opt.headerPlanes : planes));
    bmhd.push_back(opt.masking);
    bmhd.push_back(uint8_t(opt.headerCompression >= 0 ? opt.headerCompression : (opt.compress ? 1 : 0)));
    bmhd.push_back(0);     // pad
    Put16(bmhd, 0);        // transparent colour
    bmhd.push_back(10);    // aspect
    bmhd.push_back(11);
    // The page size keeps the picture's real size even when headerWidth or headerHeight is set.
    Put16(bmhd, uint16_t(pic.width));
    Put16(bmhd, uint16_t(pic.height));

    std::vector<uint8_t> cmap = pic.palette;
    if (cmap.empty() && (planes == 2 || planes == 4)) {
        // The colours the CGA or EGA shows, as a paint program set up for it saves them.
        static const uint32_t cga[4] = {0x000000, 0x55FFFF, 0xFF55FF, 0xFFFFFF};
        static const uint32_t ega[16] = {0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA,
                                         0xAA5500, 0xAAAAAA, 0x555555, 0x5555FF, 0x55FF55, 0x55FFFF,
                                         0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};
        for (int i = 0; i < (1 << planes); i++) {
            uint32_t c = planes == 2 ? cga[i] : ega[i];
            cmap.insert(cmap.end(), {uint8_t(c >> 16), uint8_t(c >> 8), uint8_t(c)});
        }
    } else if (cmap.empty()) {
        // Colours are single bytes, so more than 8 planes still get 256 entries.
        int n = 1 << (planes > 8 ? 8 : planes);
        for (int i = 0; i < n; i++) {
            // Spreads the greys from 0 to 255: with 3 planes, entry 1 is 255 / 7 = 36. The inner
            // test avoids a division by zero when there is one colour.
            uint8_t g = uint8_t(i * 255 / (n > 1 ? n - 1 : 1));
            cmap.insert(cmap.end(), {g, g, g});
        }
    }

    std::vector<uint8_t> body;
    if (opt.body) {
        // A given body goes in untouched, while the header's compression field still follows
        // opt.compress unless it is overridden.
        body = *opt.body;
    } else {
        for (int y = 0; y < pic.height; y++) {
            for (auto& row : RowsOf(pic, opt, y)) {
                if (opt.compress) {
                    // Each row is packed on its own, so no run or literal stretch crosses into the
                    // next row or plane.
                    auto packed = PackRow(row.data(), row.size());
                    body.insert(body.end(), packed.begin(), packed.end());
                } else {
                    body.insert(body.end(), row.begin(), row.end());
                }
            }
        }
    }

    std::vector<uint8_t> chunks;
    auto add = [&](const Chunk& c) {
        auto b = ChunkBytes(c);
        chunks.insert(chunks.end(), b.begin(), b.end());
    };
    add({opt.firstId, bmhd});
    for (auto& c : opt.beforeCMAP) add(c);
    if (opt.writeCMAP) add({"CMAP", cmap});
    for (auto& c : opt.beforeBODY) add(c);
    if (opt.writeBODY) add({"BODY", body});
    for (auto& c : opt.afterBODY) add(c);

    std::vector<uint8_t> file;
    PutId(file, opt.formId);
    // Counts the form type and the chunks, but not the 8 bytes of identifier and length.
    Put32(file, uint32_t(4 + chunks.size()));
    PutId(file, opt.formType.empty() ? (opt.pbm ? "PBM " : "ILBM") : opt.formType);
    file.insert(file.end(), chunks.begin(), chunks.end());
    // The lengths are already written, so a cut file still claims its full size.
    if (file.size() > opt.truncateTo) file.resize(opt.truncateTo);
    return file;
}

void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    if (!f) throw std::runtime_error("cannot create " + path);
    f.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    if (!f) throw std::runtime_error("cannot write " + path);
}

std::vector<uint8_t> ReadFile(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    if (!f) throw std::runtime_error("cannot open " + path);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

std::vector<uint8_t> NoiseScreen(uint32_t seed) {
    Picture p = MakePicture(320, 200);
    for (uint8_t& px : p.pixels) {
        // Unsigned arithmetic wraps at 32 bits, so a seed gives the same picture on every
        // platform. The colour comes from bits 16 to 19 because the low bits of such a generator
        // repeat quickly. Seed 0 starts with colours 0 and 12.
        seed = seed * 1103515245u + 12345u;
        px = uint8_t((seed >> 16) & 15);
    }
    return MakeILBM(p);
}

}  // namespace tilmak::test

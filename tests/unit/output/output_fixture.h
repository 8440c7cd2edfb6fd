// State of a finished grab phase, built directly, and a reader of the
// package the output stage writes from it.
#pragma once
#include <gtest/gtest.h>

#include "support/stops.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/stop.h"
#include "core/settings.h"
#include "core/state.h"
#include "driver/startup.h"
#include "grab/items.h"
#include "grab/primitives.h"
#include "huffman/huffman.h"
#include "output/finish.h"
#include "core/tmpfiles.h"
#include "store/databuffer.h"
#include "store/xms.h"
#include "support/fresh_program.h"
#include "support/start_tables.h"

namespace tilmak::outtest {

inline std::vector<uint8_t> ReadAll(const std::string& name) {
    std::ifstream f(name, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

inline void WriteAll(const std::string& name, const std::vector<uint8_t>& bytes) {
    std::ofstream f(name, std::ios::binary | std::ios::trunc);
    f.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

inline void AppendAll(const std::string& name, const std::vector<uint8_t>& bytes) {
    std::ofstream f(name, std::ios::binary | std::ios::app);
    f.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

inline bool Exists(const std::string& name) { return std::filesystem::exists(name); }

// Bytes that look like art: a few colours in runs, varied by seed.
inline std::vector<uint8_t> Art(size_t n, uint32_t seed) {
    std::vector<uint8_t> v(n);
    uint32_t x = seed * 2654435761u + 1;
    for (size_t i = 0; i < n; i++) {
        x = x * 1103515245u + 12345u;
        v[i] = uint8_t((x >> 16) % 5 == 0 ? (x >> 24) : (seed * 7 + i / 16) & 0x0F);
    }
    return v;
}

// Bytes spread over all 256 values: art that does not compress.
inline std::vector<uint8_t> Noise(size_t n, uint32_t seed) {
    std::vector<uint8_t> v(n);
    uint32_t x = seed + 77;
    for (size_t i = 0; i < n; i++) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        v[i] = uint8_t(x);
    }
    return v;
}

using Result = test::Stopped;

// Every test runs in a fresh folder from the state at the end of a grab
// phase with nothing grabbed.
class OutputTest : public test::FreshProgram {
public:
    void SetUp() override { Fresh(); }

    // An -OFF run of the adapter after BEGIN ABC, with no XMS driver and a
    // table for 200 objects.
    static void Fresh(char adapter = 'E') {
        ResetAll();
        format = adapter;
        gmode = adapter == 'C' ? CGA : adapter == 'E' ? EGA : VGA;
        noshow = 1;
        fastgrab = 1;
        totalobjects = 200;
        xmsFreeKB = 0;
        test::TakeStartTables();
        // The bit arrays of -BIT -T8, for the tests that turn them on.
        T8bit.assign(600, 0);
        T16bit.assign(600, 0);
        T32bit.assign(600, 0);
        begin = 1;
        std::strcpy(ext, "ABC");
    }

    // Appends bytes to the .TMP file of data index k, counted as a grab does.
    static void AddTmp(int k, const std::vector<uint8_t>& bytes) {
        CountForKind(datakind(k), bytes.data(), uint32_t(bytes.size()));
        AppendAll(datakinds[k].tmpname, bytes);
    }

    static int32_t TmpLen(int k) { return int32_t(ReadAll(datakinds[k].tmpname).size()); }

    // Tiles of data index k; a sparse flag per tile, stored bytes for the rest.
    static std::vector<std::vector<uint8_t>> AddTiles(int k, const std::vector<int>& sparse, uint32_t seed = 1,
                                                      bool noise = false) {
        std::vector<std::vector<uint8_t>> stored;
        uint16_t size = datakinds[k].graphlen[gmode];
        for (size_t i = 0; i < sparse.size(); i++) {
            Sparse[size_t(totalobjects) * k + Data[k].num + i] = uint8_t(sparse[i]);
            if (sparse[i]) continue;
            stored.push_back(noise ? Noise(size, seed + uint32_t(i)) : Art(size, seed + uint32_t(i)));
            AddTmp(k, stored.back());
        }
        Data[k].num = uint16_t(Data[k].num + sparse.size());
        return stored;
    }

    static void AddPic(int k, uint16_t w, uint16_t h, const std::vector<uint8_t>& bytes) {
        std::vector<PicStruct>& table = k == 8 ? PicTable : PicmTable;
        std::vector<int32_t>& offs = k == 8 ? PicOffs : PicMOffs;
        uint16_t n = Data[k].num;
        table[n] = {w, h};
        offs[n] = Exists(datakinds[k].tmpname) ? TmpLen(k) : 0;
        AddTmp(k, bytes);
        offs[n + 1] = TmpLen(k);
        Data[k].num++;
    }

    static void AddSprite(const SprStruct& s, const std::vector<uint8_t>& bytes) {
        uint16_t n = Data[10].num;
        SpriteTable[n] = s;
        SpriteOffs[n] = Exists(datakinds[SPRITEDATA].tmpname) ? TmpLen(10) : 0;
        AddTmp(10, bytes);
        SpriteOffs[n + 1] = TmpLen(10);
        Data[10].num++;
    }

    static void AddFont(int k, const std::vector<uint8_t>& bytes) {
        int32_t* offs = k == 0 ? FontOffs : FontMOffs;
        uint16_t n = Data[k].num;
        offs[n] = Exists(datakinds[k].tmpname) ? TmpLen(k) : 0;
        AddTmp(k, bytes);
        offs[n + 1] = TmpLen(k);
        Data[k].num++;
    }

    static void AddExtern(const std::string& file, const std::vector<uint8_t>& bytes) {
        WriteAll(file, bytes);
        CountBytes(bytes.data(), uint32_t(bytes.size()));
        std::strcpy(NameEntry(MiscFNames, NumMisc), file.c_str());
        std::strcpy(NameEntry(MiscNames, NumMisc), file.c_str());
        NumMisc++;
    }

    // FinishUp, or any step that may stop, with its exit status and output.
    template <typename F>
    static Result Run(F step) {
        return test::CatchStop(step);
    }
    static Result Finish() { return Run([] { FinishUp(); }); }

    static std::string Name(const char* pattern) {
        std::string n = std::string(pattern) + ext;
        n[n.find('?')] = format;
        return n;
    }
};

// The package as written: graphics, header entries, dictionary.
struct Package {
    std::vector<uint8_t> graph;
    std::vector<int64_t> offs;   // -1 for a sparse entry
    std::vector<huffnode> dict;
    HuffDecoder decoder;

    explicit Package(int entrybytes = 3) {
        graph = ReadAll(Name("?GAGRAPH."));
        std::vector<uint8_t> head = ReadAll(Name("?GAHEAD."));
        for (size_t i = 0; i + entrybytes <= head.size(); i += entrybytes) {
            uint32_t v = 0;
            for (int b = 0; b < entrybytes; b++) v |= uint32_t(head[i + b]) << (8 * b);
            uint32_t all = entrybytes == 3 ? 0xFFFFFF : 0xFFFFFFFF;
            offs.push_back(v == all ? -1 : int64_t(v));
        }
        std::vector<uint8_t> d = ReadAll(Name("?GADICT."));
        dict.resize(256);
        for (int n = 0; n < 256 && size_t(n * 4 + 3) < d.size(); n++) {
            dict[n].bit0 = uint16_t(d[n * 4] | d[n * 4 + 1] << 8);
            dict[n].bit1 = uint16_t(d[n * 4 + 2] | d[n * 4 + 3] << 8);
        }
        MakeDecoder(dict.data(), decoder);
    }

    static std::string Name(const char* pattern) {
        std::string n = std::string(pattern) + ext;
        n[n.find('?')] = format;
        return n;
    }

    uint32_t Prefix(size_t chunk) const {
        size_t at = size_t(offs.at(chunk));
        return uint32_t(graph.at(at) | graph.at(at + 1) << 8 | graph.at(at + 2) << 16 | graph.at(at + 3) << 24);
    }

    std::vector<uint8_t> Decode(size_t at, uint32_t length) const {
        std::vector<uint8_t> out(length);
        const uint32_t got = HuffDecode(decoder, graph.data() + at, uint32_t(graph.size() - at), out.data(), length);
        EXPECT_EQ(got, length) << "the graphics file ends inside the chunk at " << at;
        return out;
    }

    // A chunk with its length prefix, decoded.
    std::vector<uint8_t> Chunk(size_t chunk) const { return Decode(size_t(offs.at(chunk)) + 4, Prefix(chunk)); }
    // A tile chunk of a known length, decoded.
    std::vector<uint8_t> Tile(size_t chunk, uint32_t length) const { return Decode(size_t(offs.at(chunk)), length); }

    bool MarkerAt(size_t at) const {
        return at + 4 <= graph.size() && std::memcmp(&graph[at], "!ZK!", 4) == 0;
    }
};

}  // namespace tilmak::outtest

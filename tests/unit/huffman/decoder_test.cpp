// The table-driven decoder against the bit-by-bit walk it replaces.
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "huffman/huffman.h"

using namespace tilmak;
using Bytes = std::vector<uint8_t>;

namespace {

// Source bytes that end at a page with no access, so a read past them faults.
class Fenced {
public:
    // The mapping is the size rounded up to whole pages plus one page without access, and the
    // bytes are pushed up against that last page. With 4096-byte pages, 5 bytes give a span of
    // 8192 and data_ at offset 4091, so the last byte sits at 4095 and the next read faults. Size
    // 0 leaves only the closed page, so even a one-byte read faults.
    Fenced(const uint8_t* bytes, size_t size) : page_(size_t(sysconf(_SC_PAGESIZE))) {
        span_ = (size + page_ - 1) / page_ * page_ + page_;
        void* m = mmap(nullptr, span_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (m == MAP_FAILED) throw std::bad_alloc();
        base_ = static_cast<uint8_t*>(m);
        mprotect(base_ + span_ - page_, page_, PROT_NONE);
        data_ = base_ + span_ - page_ - size;
        if (size) std::memcpy(data_, bytes, size);
    }
    ~Fenced() { munmap(base_, span_); }
    // The destructor unmaps the range, so a copy would unmap it a second time.
    Fenced(const Fenced&) = delete;
    Fenced& operator=(const Fenced&) = delete;
    const uint8_t* data() const { return data_; }

private:
    size_t page_, span_;
    uint8_t* base_;
    uint8_t* data_;
};

// The two decoders built from one dictionary. OptimizeNodes works on a copy, so the caller's
// dictionary stays as it was.
struct Decoders {
    HuffDecoder table;
    huffnode walk[256];
    explicit Decoders(const huffnode* dict) {
        MakeDecoder(dict, table);
        std::memcpy(walk, dict, sizeof walk);
        OptimizeNodes(walk);
    }
};

// Both decoders on sourcelen bytes for length values: the same count and the
// same bytes, and the output never written past length.
void Same(const Decoders& d, const uint8_t* source, uint32_t sourcelen, uint32_t length, const std::string& what) {
    Fenced fenced(source, sourcelen);
    // The fills differ so that a byte both decoders count but neither writes still compares
    // unequal. The 8 spare bytes catch writes past length.
    Bytes want(length + 8, 0xA5), got(length + 8, 0x5A);
    const uint32_t n = HuffExpandSafe(fenced.data(), sourcelen, want.data(), length, d.walk);
    const uint32_t m = HuffDecode(d.table, fenced.data(), sourcelen, got.data(), length);
    ASSERT_EQ(m, n) << what << ", " << sourcelen << " source bytes, " << length << " values";
    // Only the counted bytes are compared, because behind them the two fills differ anyway.
    ASSERT_TRUE(std::equal(want.begin(), want.begin() + n, got.begin()))
        << what << ", " << sourcelen << " source bytes, " << length << " values";
    for (size_t i = length; i < got.size(); i++) ASSERT_EQ(got[i], 0x5A) << what << ": written past length";
}

void Same(const Decoders& d, const Bytes& source, uint32_t sourcelen, uint32_t length, const std::string& what) {
    Same(d, source.data(), sourcelen, length, what);
}

// Draws each value in proportion to its weight. A value of weight 0 is never drawn, so the data
// holds only counted values, which are sure to have a code.
Bytes Sample(std::mt19937& rng, const std::vector<uint32_t>& weights, size_t n) {
    std::discrete_distribution<int> pick(weights.begin(), weights.end());
    Bytes b(n);
    for (auto& v : b) v = uint8_t(pick(rng));
    return b;
}

Bytes Code(const Bytes& data) {
    // No code is longer than 24 bits, so three bytes a value suffice; the 8 more leave room for
    // what the coder stores behind the last coded byte.
    Bytes out(data.size() * 3 + 8);
    out.resize(HuffCompressHuge(data.data(), uint32_t(data.size()), out.data()));
    return out;
}

std::vector<uint32_t> Weights(std::mt19937& rng, int shape) {
    std::vector<uint32_t> w(256, 0);
    switch (shape) {
        case 0:  // all values alike: 8-bit codes
            std::fill(w.begin(), w.end(), 1);
            break;
        case 1:  // a few values, most of them short
            for (int i = 0; i < 12; i++) w[rng() % 256] = 1 + rng() % 1000;
            break;
        // Fibonacci weights make each merge take in just one more value, which adds one level each
        // time. The indices run from 0 to 161 in steps of 7, so none is hit twice.
        case 2: {  // codes of every length up to 24
            uint32_t a = 1, b = 1;
            for (int i = 0; i < 24; i++) {
                w[size_t(i * 7 % 256)] = a;
                const uint32_t t = a + b;
                a = b;
                b = t;
            }
            break;
        }
        default:  // skewed, long tail
            // Falls from about 100000 for value 0 to 1 for value 255, so no weight is zero and
            // every value is counted. The random extra 1 varies the ties in the tail.
            for (int i = 0; i < 256; i++) w[size_t(i)] = uint32_t(100000.0 / (1 + i * i)) + (rng() % 3 == 0);
    }
    return w;
}

Bytes ReadFile(const std::filesystem::path& p) {
    std::ifstream f(p, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

}  // namespace

TEST(HuffDecode, MatchesTheWalkOnBuiltCodes) {
    std::mt19937 rng(4711);
    for (int shape = 0; shape < 4; shape++) {
        // The counts, tree and codes are globals that each shape reuses, so they are cleared
        // before the new weights go in.
        ResetHuffman();
        const std::vector<uint32_t> w = Weights(rng, shape);
        for (int v = 0; v < 256; v++) counts[v] = w[size_t(v)];
        Huffmanize();
        Decoders d(nodearray);
        const std::string what = "shape " + std::to_string(shape);
        // 70000 values are past the 60000 mark, from which HuffCompressHuge no longer counts an
        // extra byte when the bits end on a byte boundary.
        for (size_t n : {size_t(1), size_t(3), size_t(5), size_t(40), size_t(129), size_t(5000), size_t(70000)}) {
            const Bytes data = Sample(rng, w, n);
            const Bytes coded = Code(data);
            // Whole, with values to spare (the padding bits decode too), and cut short.
            Same(d, coded, uint32_t(coded.size()), uint32_t(n), what);
            // At most 8 padding bits follow the data, so no more than n + 8 values can come out.
            // Here and with n * 9 it is therefore the end of the source that stops the decoders.
            Same(d, coded, uint32_t(coded.size()), uint32_t(n + 20), what);
            Same(d, coded, uint32_t(coded.size()), uint32_t(n * 9), what);
            Same(d, coded, uint32_t(coded.size() / 2), uint32_t(n), what);
            // Small inputs go through every pair of source size and length, both from 0, so the
            // source ends at each byte of the stream.
            if (n <= 40)
                for (uint32_t len = 0; len <= n + 2; len++)
                    for (uint32_t src = 0; src <= coded.size(); src++) Same(d, coded, src, len, what);
        }
    }
}

// Dictionaries as a damaged file may hold them: any children in 0..510,
// loops and shared branches included.
TEST(HuffDecode, MatchesTheWalkOnArbitraryDictionaries) {
    std::mt19937 rng(99);
    for (int t = 0; t < 200; t++) {
        huffnode dict[256] = {};
        // The percentage of children that are leaves. At 0 the walk never meets one, and only the
        // end of the source stops it.
        const int leafshare = int(rng() % 100);
        // Node children run from 256 to 510, that is nodes 0 to 254. Entry 255 stays zero and
        // nothing points at it, since a child of 511 is refused.
        for (int i = 0; i <= 254; i++)
            for (uint16_t* c : {&dict[i].bit0, &dict[i].bit1})
                *c = int(rng() % 100) < leafshare ? uint16_t(rng() % 256) : uint16_t(256 + rng() % 255);
        Decoders d(dict);
        // Long sources for long chunks: decoded in two halves that must meet.
        Bytes source(t % 2 ? 1 + rng() % 300 : 1000 + rng() % 3000);
        for (auto& b : source) b = uint8_t(rng() % 4 ? rng() : 0);
        for (uint32_t len : {1u, 3u, 17u, 100u, 4000u, 4096u, 30000u})
            Same(d, source, uint32_t(source.size()), len, "dictionary " + std::to_string(t));
    }
}

TEST(HuffDecode, RefusesAChildPastTheTable) {
    huffnode dict[256] = {};
    // 511 would be node 255, one past the last node a tree uses.
    dict[254] = {0x41, 511};
    HuffDecoder d;
    try {
        MakeDecoder(dict, d);
        FAIL() << "accepted";
    } catch (const HuffError& e) {
        EXPECT_EQ(e.code, HuffError::DictionaryCorrupt);
    }
}

// Every chunk of the recorded packages: the bytes from each header offset to
// the next one, decoded as far as they go, and each length-prefixed chunk for
// its own length.
TEST(HuffDecode, MatchesTheWalkOnRecordedPackages) {
    namespace fs = std::filesystem;
    int packages = 0;
    for (const auto& e : fs::recursive_directory_iterator(fs::path(TILMAK_SOURCE_DIR) / "tests/regression")) {
        const std::string name = e.path().filename().string();
        if (name.size() < 8 || name.compare(1, 7, "GADICT.") != 0) continue;
        const fs::path dir = e.path().parent_path();
        const std::string tail = name.substr(1);  // "GADICT.EXT"
        const Bytes dictfile = ReadFile(e.path());
        // The graph and head files share the dictionary's first letter and its extension. A file
        // that cannot be opened reads as empty.
        const Bytes graph = ReadFile(dir / (name.substr(0, 1) + "GAGRAPH." + tail.substr(7)));
        const Bytes head = ReadFile(dir / (name.substr(0, 1) + "GAHEAD." + tail.substr(7)));
        // 1024 bytes are 256 nodes of two 16-bit children.
        if (dictfile.size() != 1024 || graph.empty()) continue;
        const std::string cmd = [&] {
            const Bytes c = ReadFile(dir.parent_path() / "cmd");
            return std::string(c.begin(), c.end());
        }();
        // The added spaces let the option match as a whole word at either end of the command too.
        const size_t entry = (" " + cmd + " ").find(" -4 ") != std::string::npos ? 4 : 3;
        huffnode dict[256];
        for (int i = 0; i < 256; i++)
            dict[i] = {uint16_t(dictfile[4 * i] | dictfile[4 * i + 1] << 8),
                       uint16_t(dictfile[4 * i + 2] | dictfile[4 * i + 3] << 8)};
        Decoders d(dict);
        std::vector<uint32_t> offs;
        const uint32_t sparse = entry == 3 ? 0xFFFFFFu : 0xFFFFFFFFu;
        for (size_t i = 0; i + entry <= head.size(); i += entry) {
            uint32_t v = 0;
            for (size_t b = 0; b < entry; b++) v |= uint32_t(head[i + b]) << (8 * b);
            // An entry with all bits set holds no offset. Offsets past the graph are dropped
            // because chunk pointers are formed from them.
            if (v != sparse && v <= graph.size()) offs.push_back(v);
        }
        std::sort(offs.begin(), offs.end());
        // The graph's size closes the last chunk. No kept offset is larger, so the list stays
        // sorted; equal offsets give empty chunks, which are skipped below.
        offs.push_back(uint32_t(graph.size()));
        const std::string what = dir.string();
        for (size_t i = 0; i + 1 < offs.size(); i++) {
            const uint8_t* chunk = graph.data() + offs[i];
            const uint32_t size = offs[i + 1] - offs[i];
            if (size == 0) continue;
            // Each value takes at least one bit, so size * 8 is the most that can come out.
            Same(d, chunk, size, size * 8, what);
            if (size > 4) {
                const uint32_t prefix = chunk[0] | chunk[1] << 8 | chunk[2] << 16 | uint32_t(chunk[3]) << 24;
                // A prefix above 8 values a byte cannot be a length for this chunk, so the chunk
                // is not tried as a prefixed one.
                if (prefix <= (size - 4) * 8) Same(d, chunk + 4, size - 4, prefix, what);
            }
        }
        packages++;
    }
    // Without this the test would pass when the search finds no packages.
    EXPECT_GE(packages, 10);
}

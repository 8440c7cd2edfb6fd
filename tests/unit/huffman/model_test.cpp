// The tree, the codes and both coders against a plain, slow model written
// from the rules alone, on many count tables: random ones and the awkward
// ones (ties everywhere, zeros, one or two values, equal counts, Fibonacci
// depths, counts near 2^32).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "huffman/huffman.h"

using namespace tilmak;
using Bytes = std::vector<uint8_t>;
using Counts = std::vector<uint32_t>;

namespace {

enum class Outcome { Built, LastNotNode, HeadNot254, TooLong };

HuffError::Code Refusal(Outcome o) {
    switch (o) {
        case Outcome::LastNotNode: return HuffError::LastNotANode;
        case Outcome::HeadNot254: return HuffError::HeadNot254;
        default: return HuffError::CodeTooLong;
    }
}

struct Model {
    Outcome outcome = Outcome::Built;
    huffnode nodes[256] = {};
    uint16_t bits[256] = {};
    uint32_t code[256] = {};
};

// The tree exactly as the rules build it: two scans per merge, the first
// among entries below 0xFFFFFFFF, the second (not the first's entry) among
// entries below 0x7FFFFFFF, lowest index on ties, 32-bit sums.
Model BuildModel(const Counts& counts) {
    Model m;
    std::vector<uint32_t> prob(counts.begin(), counts.end());
    std::vector<uint16_t> value(256);
    for (int i = 0; i < 256; i++) value[i] = uint16_t(i);
    int worknode = 0;
    int code0 = -1;
    for (;;) {
        code0 = -1;
        for (int i = 0; i < 256; i++) {
            if (prob[i] == 0xFFFFFFFFu) continue;
            if (code0 == -1 || prob[i] < prob[code0]) code0 = i;
        }
        int code1 = -1;
        for (int i = 0; i < 256; i++) {
            if (i == code0 || prob[i] >= 0x7FFFFFFFu) continue;
            if (code1 == -1 || prob[i] < prob[code1]) code1 = i;
        }
        if (code1 == -1) break;
        m.nodes[worknode] = {value[code0], value[code1]};
        value[code0] = uint16_t(worknode + 256);
        prob[code0] = uint32_t(prob[code0] + prob[code1]);
        prob[code1] = 0xFFFFFFFFu;
        worknode++;
    }
    if (code0 == -1 || value[code0] < 256) {
        m.outcome = Outcome::LastNotNode;
        return m;
    }
    if (value[code0] != 254 + 256) {
        m.outcome = Outcome::HeadNot254;
        return m;
    }

    // Codes from the leaves up: a leaf's code is the branches from the head
    // down to it, the head's branch in bit 0; only leaves at most 24 branches
    // deep get one.
    int parent[511];
    int branch[511];
    std::fill(parent, parent + 511, -1);
    for (int n = 0; n <= 254; n++) {
        parent[m.nodes[n].bit0] = n + 256;
        branch[m.nodes[n].bit0] = 0;
        parent[m.nodes[n].bit1] = n + 256;
        branch[m.nodes[n].bit1] = 1;
    }
    for (int leaf = 0; leaf < 256; leaf++) {
        std::vector<int> path;  // leaf upwards
        for (int at = leaf; at != 254 + 256; at = parent[at]) {
            if (parent[at] < 0) {
                ADD_FAILURE() << "model: value " << leaf << " not in the tree";
                return m;
            }
            path.push_back(branch[at]);
        }
        if (path.size() > 24) {
            if (counts[leaf] != 0) m.outcome = Outcome::TooLong;
            continue;
        }
        m.bits[leaf] = uint16_t(path.size());
        uint32_t c = 0;
        for (size_t depth = 0; depth < path.size(); depth++) c |= uint32_t(path[path.size() - 1 - depth]) << depth;
        m.code[leaf] = c;
    }
    return m;
}

// The coded bytes a chunk writer stores: the codes bit by bit from bit 0 of
// each byte up; under 60000 input bytes the byte after the last full one is
// always counted, from 60000 on only bytes that hold bits.
Bytes CodeModel(const Model& m, const Bytes& data) {
    std::vector<bool> stream;
    for (uint8_t b : data) {
        for (int i = 0; i < m.bits[b]; i++) stream.push_back((m.code[b] >> i) & 1);
    }
    const size_t n = data.size() < 60000 ? stream.size() / 8 + 1 : (stream.size() + 7) / 8;
    Bytes out(n, 0);
    for (size_t k = 0; k < stream.size(); k++) {
        if (stream[k]) out[k / 8] |= uint8_t(1u << (k % 8));
    }
    return out;
}

struct Real {
    bool stopped = false;
    HuffError::Code code = HuffError::NoCode;
};

Real BuildReal(const Counts& c) {
    ResetHuffman();
    std::copy(c.begin(), c.end(), counts);
    Real r;
    try {
        Huffmanize();
    } catch (const HuffError& e) {
        r.stopped = true;
        r.code = e.code;
    }
    return r;
}

// Data made only of values that have a code, favouring counted ones.
Bytes SampleData(const Model& m, const Counts& c, size_t n, std::mt19937& rng) {
    std::vector<uint8_t> coded, counted;
    for (int v = 0; v < 256; v++) {
        if (m.bits[v] == 0) continue;
        coded.push_back(uint8_t(v));
        if (c[v] != 0) counted.push_back(uint8_t(v));
    }
    if (counted.empty()) counted = coded;
    Bytes d(n);
    for (auto& b : d) b = rng() % 4 ? counted[rng() % counted.size()] : coded[rng() % coded.size()];
    return d;
}

// Compares one table: outcome, dictionary and codes, then streams of both coders.
void Check(const std::string& what, const Counts& c, std::mt19937& rng, const std::vector<size_t>& lengths) {
    ASSERT_EQ(c.size(), 256u);
    const Model m = BuildModel(c);
    const Real r = BuildReal(c);
    if (m.outcome != Outcome::Built) {
        EXPECT_TRUE(r.stopped) << what << ": expected refusal " << Refusal(m.outcome);
        EXPECT_EQ(r.code, Refusal(m.outcome)) << what;
        return;
    }
    ASSERT_FALSE(r.stopped) << what << ": refused " << r.code;
    for (int i = 0; i < 256; i++) {
        ASSERT_EQ(nodearray[i].bit0, m.nodes[i].bit0) << what << ": node " << i;
        ASSERT_EQ(nodearray[i].bit1, m.nodes[i].bit1) << what << ": node " << i;
    }
    for (int v = 0; v < 256; v++) {
        ASSERT_EQ(huffbits[v], m.bits[v]) << what << ": value " << v;
        ASSERT_EQ(huffstring[v], m.code[v]) << what << ": value " << v;
    }
    for (size_t len : lengths) {
        const Bytes data = SampleData(m, c, len, rng);
        const Bytes want = CodeModel(m, data);
        const size_t room = want.size() + 4;
        for (bool huge : {false, true}) {
            if (!huge && len >= 60000) continue;
            Bytes buf(room + 8, 0xA5);
            const uint32_t n = huge ? HuffCompressHuge(data.data(), uint32_t(len), buf.data())
                                    : HuffCompress(data.data(), uint32_t(len), buf.data());
            const char* coder = huge ? "HuffCompressHuge" : "HuffCompress";
            ASSERT_EQ(n, want.size()) << what << ", " << coder << ", " << len << " bytes";
            ASSERT_TRUE(std::equal(want.begin(), want.end(), buf.begin()))
                << what << ", " << coder << ", " << len << " bytes";
            for (size_t i = room; i < buf.size(); i++)
                ASSERT_EQ(buf[i], 0xA5) << what << ", " << coder << ": written past the room";
        }
        // The decoder walks the dictionary back to the data, reading no
        // byte past the coded ones.
        huffnode table[256];
        std::memcpy(table, nodearray, sizeof table);
        OptimizeNodes(table);
        Bytes src(want.begin(), want.end());
        Bytes back(len);
        HuffExpand(src.data(), back.data(), uint32_t(len), table);
        ASSERT_EQ(back, data) << what << ", decoded, " << len << " bytes";
        HuffDecoder decoder;
        MakeDecoder(nodearray, decoder);
        Bytes fast(len);
        ASSERT_EQ(HuffDecode(decoder, src.data(), uint32_t(src.size()), fast.data(), uint32_t(len)), len) << what;
        ASSERT_EQ(fast, data) << what << ", table decoder, " << len << " bytes";
    }
}

Counts Fibonacci(int n, bool reversed, int first = 0) {
    Counts c(256, 0);
    uint32_t a = 1, b = 1;
    for (int i = 0; i < n; i++) {
        c[reversed ? first + n - 1 - i : first + i] = a;
        const uint32_t t = a + b;
        a = b;
        b = t;
    }
    return c;
}

class HuffmanModel : public testing::Test {
protected:
    void TearDown() override { ResetHuffman(); }
    std::mt19937 rng{20260101};
};

}  // namespace

TEST_F(HuffmanModel, AwkwardTables) {
    struct Case {
        std::string what;
        Counts c;
    };
    std::vector<Case> cases;
    auto with = [](std::initializer_list<std::pair<int, uint32_t>> set, uint32_t rest = 0) {
        Counts c(256, rest);
        for (auto [v, n] : set) c[v] = n;
        return c;
    };
    cases.push_back({"nothing counted", Counts(256, 0)});
    for (int v : {0, 1, 77, 254, 255}) cases.push_back({"only value " + std::to_string(v), with({{v, 5}})});
    cases.push_back({"two values, equal", with({{10, 3}, {200, 3}})});
    cases.push_back({"two values, low one heavier", with({{10, 9}, {200, 3}})});
    cases.push_back({"two values, 0 and 255", with({{0, 1}, {255, 1000000}})});
    cases.push_back({"all equal 1", Counts(256, 1)});
    cases.push_back({"all equal 1000", Counts(256, 1000)});
    cases.push_back({"all equal 2^23", Counts(256, 1u << 23)});
    cases.push_back({"all equal, one zero", with({{128, 0}}, 7)});
    cases.push_back({"abc", with({{'a', 1}, {'b', 1}, {'c', 1}})});
    for (int n : {2, 10, 23, 24}) {
        for (bool rev : {false, true}) {
            cases.push_back({"Fibonacci " + std::to_string(n) + (rev ? " reversed" : ""), Fibonacci(n, rev)});
            cases.push_back({"Fibonacci " + std::to_string(n) + " at 232", Fibonacci(n, rev, 256 - n)});
        }
    }
    for (int n : {25, 26, 40}) {
        cases.push_back({"Fibonacci " + std::to_string(n), Fibonacci(n, false)});
        cases.push_back({"Fibonacci " + std::to_string(n) + " reversed", Fibonacci(n, true, 100)});
    }
    {
        // Deep but every value counted: the too-deep leaves are the ones counted.
        Counts c = Fibonacci(30, false);
        for (int v = 30; v < 256; v++) c[v] = 1u << 30;
        cases.push_back({"Fibonacci 30 under heavy rest", c});
    }
    {
        Counts c(256, 0);
        for (int v = 0; v < 32; v++) c[v] = 1u << v;
        cases.push_back({"powers of two", c});
    }
    // Near 2^32: used-up looking counts and counts too heavy to be a second
    // entry. (A sum cannot pass 32 bits: both entries are below 0x7FFFFFFF.)
    cases.push_back({"one count 0xFFFFFFFF", with({{5, 0xFFFFFFFFu}, {6, 1}})});
    cases.push_back({"one count 0xFFFFFFFE", with({{5, 0xFFFFFFFEu}, {6, 1}})});
    cases.push_back({"one count 0x7FFFFFFF", with({{5, 0x7FFFFFFFu}})});
    cases.push_back({"one count 0x7FFFFFFE", with({{5, 0x7FFFFFFEu}})});
    cases.push_back({"one count 0x80000000", with({{0, 0x80000000u}})});
    cases.push_back({"two counts 0x7FFFFFFE", with({{1, 0x7FFFFFFEu}, {2, 0x7FFFFFFEu}})});
    cases.push_back({"three counts 0x7FFFFFFE", with({{1, 0x7FFFFFFEu}, {2, 0x7FFFFFFEu}, {3, 0x7FFFFFFEu}})});
    cases.push_back({"sum 0xFFFFFFFC, then a light one", with({{1, 0x7FFFFFFEu}, {2, 0x7FFFFFFEu}, {3, 3}})});
    cases.push_back({"all 0x7FFFFFFF", Counts(256, 0x7FFFFFFFu)});
    cases.push_back({"all 0x7FFFFFFE", Counts(256, 0x7FFFFFFEu)});
    cases.push_back({"all 0xFFFFFFFF", Counts(256, 0xFFFFFFFFu)});
    cases.push_back({"all 0xFFFFFFFE", Counts(256, 0xFFFFFFFEu)});
    cases.push_back({"all 2^24, total 2^32", Counts(256, 1u << 24)});
    cases.push_back({"all 2^25 + 1, total past 2^32", Counts(256, (1u << 25) + 1)});
    cases.push_back({"all 0x01000001", Counts(256, 0x01000001u)});
    // 36 to 41 bytes: where the coder's four-byte steps begin, with the least
    // room behind their stores.
    for (auto& c : cases) Check(c.what, c.c, rng, {0, 1, 2, 3, 7, 8, 9, 36, 37, 38, 41, 100, 4096});
}

TEST_F(HuffmanModel, RandomTables) {
    for (int round = 0; round < 600; round++) {
        Counts c(256, 0);
        const int kind = round % 6;
        for (auto& n : c) {
            switch (kind) {
                case 0: n = rng() % 4; break;                                   // ties everywhere
                case 1: n = rng() % 3 ? 0 : rng() % 100; break;                 // mostly zero
                case 2: n = rng() % 1000000; break;                             // few ties
                case 3: n = uint32_t(1) << (rng() % 26); break;                 // skewed, deep
                case 4: n = rng() % 5 ? 0 : uint32_t(rng()) >> (rng() % 4); break;  // up to 32 bits
                case 5: n = rng() % 2 ? 0x7FFFFFF0u + rng() % 32 : rng() % 8; break;  // edges
            }
        }
        std::vector<size_t> lengths = {0, 1, size_t(rng() % 64), size_t(rng() % 3000)};
        if (round % 50 == 0) lengths.insert(lengths.end(), {59999, 60000, 60001});
        Check("random table " + std::to_string(round) + " kind " + std::to_string(kind), c, rng, lengths);
        if (HasFatalFailure()) return;
    }
}

// A too-deep counted value is found wherever it hangs: below a 0 branch, a
// 1 branch, or with other deep values that were never counted.
TEST_F(HuffmanModel, DeepCountedValuesAnywhere) {
    for (int round = 0; round < 200; round++) {
        Counts c = Fibonacci(24 + int(rng() % 6), rng() % 2, int(rng() % 200));
        // Sprinkle ones and zeros: ones lengthen the deep chain, zeros hang
        // under it without a count.
        for (int i = 0; i < 8; i++) c[rng() % 256] = rng() % 2;
        Check("deep table " + std::to_string(round), c, rng, {0, 5, 500});
        if (HasFatalFailure()) return;
    }
}

// Bytes go through the coder two at a time: a byte without a code is named
// whichever place of a pair it takes, and the first one is named.
TEST_F(HuffmanModel, FirstByteWithoutCodeIsNamedAnywhere) {
    Counts c(256, 0);
    c['a'] = c['b'] = c['c'] = 1;
    ASSERT_FALSE(BuildReal(c).stopped);
    ASSERT_EQ(huffbits[0x10], 0);
    ASSERT_EQ(huffbits[0x20], 0);
    for (size_t len : {size_t(1), size_t(2), size_t(5), size_t(6), size_t(60001)}) {
        for (size_t at : {size_t(0), len / 2, len - 1}) {
            Bytes data(len, 'b');
            data[at] = 0x10;
            if (at + 1 < len) data[at + 1] = 0x20;  // a later one is not the one named
            Bytes out(len * 3 + 8);
            for (bool huge : {false, true}) {
                if (!huge && len >= 60000) continue;
                bool refused = false;
                try {
                    huge ? HuffCompressHuge(data.data(), uint32_t(len), out.data())
                         : HuffCompress(data.data(), uint32_t(len), out.data());
                } catch (const HuffError& e) {
                    refused = e.code == HuffError::NoCode;
                    EXPECT_EQ(e.value, 0x10) << len << " bytes, at " << at;
                }
                EXPECT_TRUE(refused) << len << " bytes, at " << at;
            }
        }
    }
}

// Under 60000 input bytes the coded length can still pass 16 bits when the
// codes are long; the fast coder reports all of it.
TEST_F(HuffmanModel, FastCoderLengthPastSixteenBits) {
    const Counts c = Fibonacci(24, false);  // value 0 gets 24 bits
    ASSERT_FALSE(BuildReal(c).stopped);
    const Model m = BuildModel(c);
    ASSERT_EQ(huffbits[0], 24);
    const Bytes data(59999, 0);
    const Bytes want = CodeModel(m, data);
    ASSERT_EQ(want.size(), 59999u * 3 + 1);
    Bytes out(want.size() + 4);
    EXPECT_EQ(HuffCompress(data.data(), 59999, out.data()), want.size());
    out.resize(want.size());
    EXPECT_EQ(out, want);
}

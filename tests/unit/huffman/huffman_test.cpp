/*
 * Holds the Huffman builder, coders and decoders to results worked out by hand and to a stream
 * written bit by bit. The library keeps its counts, tree and codes in globals, so a test that
 * codes data first builds them with BuildFor or BuildFromCounts, and whatever follows uses the
 * tree built last. Code then runs the coder in a guarded buffer, and Decode takes the stream back
 * through two decoders that must agree. Errors arrive as thrown HuffError values, which Refusal
 * turns into something a test can compare.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "huffman/huffman.h"

using namespace tilmak;
using Bytes = std::vector<uint8_t>;

namespace {

Bytes FromText(const std::string& s) { return Bytes(s.begin(), s.end()); }

void BuildFor(const Bytes& data) {
    // CountBytes adds to the counts already there, so without the reset the tree would also
    // reflect earlier data.
    ResetHuffman();
    CountBytes(data.data(), static_cast<uint32_t>(data.size()));
    Huffmanize();
}

// Sets the counts directly, which allows values no practical input would reach. c may hold at most
// 256 entries.
void BuildFromCounts(const std::vector<uint32_t>& c) {
    ResetHuffman();
    for (size_t i = 0; i < c.size(); i++) counts[i] = c[i];
    Huffmanize();
}


// The stream written bit by bit: stream bit k is bit k%8 of byte k/8, and a
// code's first bit is bit 0 of its huffstring.
Bytes ReferenceStream(const Bytes& data, uint64_t* bits) {
    Bytes out;
    uint64_t k = 0;
    for (uint8_t b : data) {
        for (int i = 0; i < huffbits[b]; i++, k++) {
            // A byte is added only once a bit falls into it. Empty data gives no bytes, and a
            // total that is a multiple of 8 gives no trailing zero byte; callers that expect one
            // add it themselves.
            if (k / 8 >= out.size()) out.push_back(0);
            if ((huffstring[b] >> i) & 1) out[k / 8] |= uint8_t(1u << (k % 8));
        }
    }
    *bits = k;
    return out;
}

// Codes through HuffCompressHuge into a buffer of exactly the room the
// coders are allowed (coded bytes + 4) followed by guard bytes.
Bytes Code(const Bytes& data, uint32_t* reported) {
    uint64_t bits = 0;
    ReferenceStream(data, &bits);
    // bits / 8 + 1 is the length the fast path reports. The large path reports one less when the
    // bits fill whole bytes, so there the guard starts one byte later than it could.
    const size_t room = bits / 8 + 1 + 4;
    Bytes buf(room + 16, 0xAA);
    *reported = HuffCompressHuge(data.data(), static_cast<uint32_t>(data.size()), buf.data());
    for (size_t i = room; i < buf.size(); i++) EXPECT_EQ(buf[i], 0xAA) << "written past the room at " << i;
    buf.resize(*reported);
    return buf;
}

// Through the table decoder, checked against the walk it replaces.
Bytes Decode(const Bytes& coded, size_t length) {
    // The walk needs optimized nodes while MakeDecoder takes the plain ones, so OptimizeNodes gets
    // a copy and nodearray stays intact for the second decoder.
    huffnode table[256];
    std::memcpy(table, nodearray, sizeof table);
    OptimizeNodes(table);
    Bytes walked(length);
    Bytes src = coded;  // exact size: the decoder must not read past what it needs
    // HuffExpand is given no source size; length alone stops it, so the source must hold at least
    // that many codes.
    HuffExpand(src.data(), walked.data(), static_cast<uint32_t>(length), table);
    HuffDecoder decoder;
    MakeDecoder(nodearray, decoder);
    Bytes out(length);
    EXPECT_EQ(HuffDecode(decoder, src.data(), uint32_t(src.size()), out.data(), uint32_t(length)), length);
    EXPECT_EQ(out, walked);
    return out;
}

// What f refuses; NoCode with value -2 when it refuses nothing.
template <class F>
HuffError Refusal(F&& f) {
    try {
        f();
    } catch (const HuffError& e) {
        return e;
    }
    // The coders put the refused byte, 0 to 255, into value, so -2 cannot be mistaken for a real
    // NoCode refusal.
    return HuffError{HuffError::NoCode, -2};
}

// Gives value 0 a code of n bits and value n - 1 one of a single bit. The never-seen values form
// one group of weight 0, which joins value 0, then value 1 and so on. Its weight grows 1, 2, 4, 7,
// 12, always below the count after the next one, so each merge adds a level to the same chain.
std::vector<uint32_t> FibonacciCounts(int n) {
    std::vector<uint32_t> c(256, 0);
    uint32_t a = 1, b = 1;
    for (int i = 0; i < n; i++) {
        c[i] = a;
        uint32_t t = a + b;
        a = b;
        b = t;
    }
    return c;
}

}  // namespace

TEST(Huffman, WorkedExampleAbc) {
    BuildFor(FromText("abc"));

    // The 253 never-seen values take 252 merges, nodes 0 to 251. Their group, of weight 0, then
    // joins a in node 252 for a sum of 1, which ties with b and c; the group sits at index 0 and
    // so comes first in node 253, with b. That sum of 2 is heavier than c, so c becomes the 0
    // branch of the head, node 254.
    EXPECT_EQ(nodearray[254].bit0, 0x63);
    EXPECT_EQ(nodearray[254].bit1, 253 + 256);
    EXPECT_EQ(nodearray[253].bit0, 252 + 256);
    EXPECT_EQ(nodearray[253].bit1, 0x62);
    EXPECT_EQ(nodearray[252].bit0, 251 + 256);
    EXPECT_EQ(nodearray[252].bit1, 0x61);
    EXPECT_EQ(nodearray[255].bit0, 0);
    EXPECT_EQ(nodearray[255].bit1, 0);
    // The never-seen values chain up from the lowest: node 0 = {0, 1}, node 1 = {node 0, 2}.
    EXPECT_EQ(nodearray[0].bit0, 0);
    EXPECT_EQ(nodearray[0].bit1, 1);
    EXPECT_EQ(nodearray[1].bit0, 256);
    EXPECT_EQ(nodearray[1].bit1, 2);
    EXPECT_EQ(nodearray[251].bit1, 255);

    EXPECT_EQ(huffbits[uint8_t('c')], 1);
    EXPECT_EQ(huffstring[uint8_t('c')], 0u);
    EXPECT_EQ(huffbits[uint8_t('b')], 2);
    EXPECT_EQ(huffstring[uint8_t('b')], 3u);
    // a is reached by branch 1 at node 254, 0 at node 253 and 1 at node 252. The first branch goes
    // into bit 0, which gives 1 + 4 = 5.
    EXPECT_EQ(huffbits[uint8_t('a')], 3);
    EXPECT_EQ(huffstring[uint8_t('a')], 5u);

    int codeless = 0;
    for (int v = 0; v < 256; v++) codeless += huffbits[v] == 0;
    // The never-seen values hang below node 251, with 255 at depth 4, 254 at depth 5 and so on
    // down. Depth 24 is reached at value 235, so 21 of the 253 get a code and 232 do not.
    EXPECT_EQ(codeless, 232);

    const Bytes in = FromText("abc");
    uint8_t out[8];
    std::memset(out, 0xAA, sizeof out);
    EXPECT_EQ(HuffCompress(in.data(), 3, out), 1u);
    // The bits in order are 101 for a, 11 for b and 0 for c. Filled in from bit 0 up they make 1 +
    // 4 + 8 + 16 = 0x1D.
    EXPECT_EQ(out[0], 0x1D);
}

TEST(Huffman, EqualCountsTieBreaks) {
    struct Case {
        const char* what;
        std::vector<std::pair<int, uint32_t>> counted;  // others get 1000
        int node;
        uint16_t bit0, bit1;
    } cases[] = {
        {"lower value is the 0 branch", {{3, 1}, {5, 1}}, 0, 3, 5},
        {"lower value is the 0 branch, listed high first", {{200, 7}, {9, 7}}, 0, 9, 200},
        {"merged node keeps its 0 branch's index (3 < 4)", {{3, 1}, {5, 1}, {4, 2}}, 1, 256, 4},
        {"a lower leaf beats the merged node (1 < 3)", {{3, 1}, {5, 1}, {1, 2}}, 1, 1, 256},
    };
    for (const auto& c : cases) {
        // The count of 1000 keeps all other values out of the first two merges. In the last two
        // cases node 0 weighs 2 and stays at index 3, where it ties with the third listed value,
        // so the lower index decides.
        std::vector<uint32_t> cnt(256, 1000);
        for (auto [v, n] : c.counted) cnt[v] = n;
        BuildFromCounts(cnt);
        EXPECT_EQ(nodearray[c.node].bit0, c.bit0) << c.what;
        EXPECT_EQ(nodearray[c.node].bit1, c.bit1) << c.what;
    }
}

TEST(Huffman, EmptyInputGivesOneZeroByte) {
    BuildFor(FromText("abc"));
    for (auto coder : {HuffCompress, HuffCompressHuge}) {
        // One reported byte plus the four the coders may store behind it.
        uint8_t out[5] = {0xAA, 0xAA, 0xAA, 0xAA, 0xAA};
        EXPECT_EQ(coder(nullptr, 0, out), 1u);
        EXPECT_EQ(out[0], 0);
    }
}

TEST(Huffman, BitTotalMultipleOfEight) {
    BuildFor(FromText("abc"));  // a = 101, b = 11, c = 0
    struct Case {
        const char* what;
        Bytes data;
        // The fast path reports bits / 8 + 1, so 8 bits give 2 and 7 bits give 1. The large path
        // rounds up instead, so 60001 bits give 7501.
        uint32_t reported;
        uint8_t fill;  // every byte that holds bits
    } cases[] = {
        {"fast path, 8 bits of c", Bytes(8, 'c'), 2, 0x00},
        {"fast path, 8 bits of b", Bytes(4, 'b'), 2, 0xFF},
        {"fast path, 7 bits", Bytes(7, 'c'), 1, 0x00},
        {"large path, 60000 b = 15000 bytes exactly", Bytes(60000, 'b'), 15000, 0xFF},
        {"large path, 60001 c = 7501 bytes", Bytes(60001, 'c'), 7501, 0x00},
    };
    for (const auto& c : cases) {
        uint32_t n = 0;
        Bytes coded = Code(c.data, &n);
        EXPECT_EQ(n, c.reported) << c.what;
        uint64_t bits = 0;
        Bytes want = ReferenceStream(c.data, &bits);
        if (bits % 8 == 0 && c.data.size() < 60000) want.push_back(0);  // the fast path's extra byte
        EXPECT_EQ(coded, want) << c.what;
        for (size_t i = 0; i < bits / 8; i++) ASSERT_EQ(coded[i], c.fill) << c.what;
    }
}

TEST(Huffman, FastAndLargePathBoundary) {
    BuildFor(FromText("abc"));
    // 59993 b + 6 c = 119992 bits: a multiple of 8 still on the fast path.
    Bytes below(59993, 'b');
    below.insert(below.end(), 6, 'c');
    ASSERT_EQ(below.size(), 59999u);
    uint32_t n = 0;
    Bytes coded = Code(below, &n);
    // 14999 full bytes and a zero one. The 60000 values below report 15000 as well, but there
    // every byte holds bits.
    EXPECT_EQ(n, 119992u / 8 + 1);
    EXPECT_EQ(coded.back(), 0);

    Bytes at(60000, 'b');  // 120000 bits
    coded = Code(at, &n);
    EXPECT_EQ(n, 120000u / 8);

    // Same stream either way; only the reported length differs.
    uint8_t fast[15010], large[15010];
    // HuffCompress keeps to the fast path's length rule at any size, while HuffCompressHuge
    // changes rule at 60000 bytes.
    EXPECT_EQ(HuffCompress(at.data(), 60000, fast), 15001u);
    EXPECT_EQ(HuffCompressHuge(at.data(), 60000, large), 15000u);
    EXPECT_EQ(std::memcmp(fast, large, 15000), 0);
    EXPECT_EQ(fast[15000], 0);
}

TEST(Huffman, CoderMatchesBitwiseStream) {
    std::mt19937 rng(7);
    Bytes data(5000);
    for (auto& b : data) b = uint8_t(rng() % 40 + (rng() % 3 == 0 ? 100 : 0));
    BuildFor(data);
    for (size_t len : {size_t(1), size_t(2), size_t(3), size_t(17), data.size()}) {
        Bytes part(data.begin(), data.begin() + len);
        uint32_t n = 0;
        Bytes coded = Code(part, &n);
        uint64_t bits = 0;
        Bytes want = ReferenceStream(part, &bits);
        // Each length here is on the fast path, so the resize adds a zero byte just when the bits
        // end on a byte boundary.
        want.resize(bits / 8 + 1, 0);
        EXPECT_EQ(coded, want) << len;
    }
}

TEST(Huffman, RoundTripsThroughTheDecoder) {
    std::mt19937 rng(12345);
    std::geometric_distribution<int> geo(0.3);
    struct Case {
        const char* what;
        Bytes data;
    } cases[] = {{"random, fast path", Bytes(3000)}, {"random, large path", Bytes(70000)},
                 {"skewed, fast path", Bytes(59999)}, {"skewed, large path", Bytes(200000)},
                 {"one byte", Bytes(1, 0x42)}};
    for (auto& b : cases[0].data) b = uint8_t(rng());
    for (auto& b : cases[1].data) b = uint8_t(rng());
    for (auto& b : cases[2].data) b = uint8_t(std::min(geo(rng), 255));
    // 17 is odd, so multiplying modulo 256 keeps different values different while spreading the
    // frequent ones over the byte range.
    for (auto& b : cases[3].data) b = uint8_t(std::min(geo(rng), 255) * 17);
    for (const auto& c : cases) {
        BuildFor(c.data);
        uint32_t n = 0;
        Bytes coded = Code(c.data, &n);
        EXPECT_EQ(Decode(coded, c.data.size()), c.data) << c.what;
    }
}

TEST(Huffman, SafeDecoderStopsAtTheEndOfTheSource) {
    BuildFor(FromText("abc"));
    const Bytes in = FromText("abcabcabcabc");  // 24 bits: 3 bytes
    uint32_t n = 0;
    Bytes coded = Code(in, &n);
    huffnode table[256];
    std::memcpy(table, nodearray, sizeof table);
    ASSERT_TRUE(DictionaryValid(table));
    OptimizeNodes(table);
    Bytes out(in.size(), 0);
    // Code reports 4 bytes for these 24 bits. Passing 3 leaves out the extra zero byte, and all 12
    // values must still come out.
    EXPECT_EQ(HuffExpandSafe(coded.data(), 3, out.data(), 12, table), 12u);
    EXPECT_EQ(out, in);
    Bytes shortout(100, 0);
    // The last two bits, 1 0, begin the code of a, whose third bit lies in the next byte, so no
    // fourth value is produced.
    EXPECT_EQ(HuffExpandSafe(coded.data(), 1, shortout.data(), 100, table), 3u);  // 1 0 1 | 1 1 | 0 | 1 0
}

TEST(Huffman, CorruptDictionaryIsRefused) {
    huffnode table[256] = {};
    table[254] = {0x41, 511};
    EXPECT_FALSE(DictionaryValid(table));
    EXPECT_EQ(Refusal([&] { OptimizeNodes(table); }).code, HuffError::DictionaryCorrupt);
}

TEST(Huffman, CodesOfTwentyFourBitsAtEveryPosition) {
    BuildFromCounts(FibonacciCounts(24));
    ASSERT_EQ(huffbits[0], 24);
    ASSERT_EQ(huffbits[23], 1);
    std::mt19937 rng(3);
    Bytes data;
    // Value v has a code of 24 - v bits. Half the data is the 24-bit value 0, and the mixed
    // lengths between shift where those codes start within a byte.
    for (int i = 0; i < 4000; i++) data.push_back(rng() % 2 ? 0 : uint8_t(rng() % 24));
    uint32_t n = 0;
    Bytes coded = Code(data, &n);
    uint64_t bits = 0;
    Bytes want = ReferenceStream(data, &bits);
    want.resize(bits / 8 + 1, 0);
    EXPECT_EQ(coded, want);
    EXPECT_EQ(Decode(coded, data.size()), data);
}

TEST(Huffman, CountedValueDeeperThanTwentyFourLevelsIsRefused) {
    BuildFromCounts(FibonacciCounts(24));  // 24 levels: fine
    // With 25 counts value 0 lies 25 levels deep. Only a counted value at such a depth is refused;
    // a never-seen one just goes without a code.
    EXPECT_EQ(Refusal([] { BuildFromCounts(FibonacciCounts(25)); }).code, HuffError::CodeTooLong);
}

TEST(Huffman, WeirdoErrors) {
    struct Case {
        std::vector<uint32_t> counts;
        HuffError::Code code;
    } cases[] = {
        // Nothing can be the second of a pair: the first entry, a leaf, is left.
        {std::vector<uint32_t>(256, 0x7FFFFFFF), HuffError::LastNotANode},
        // Byte 0 is too heavy to be joined: the zero chain ends at node 253.
        {[] {
             // The other 255 values, all zero, take 254 merges and fill nodes 0 to 253, while a
             // complete tree has its head at node 254.
             std::vector<uint32_t> c(256, 0);
             c[0] = 0x80000000;
             return c;
         }(),
         HuffError::HeadNot254},
    };
    for (const auto& c : cases) EXPECT_EQ(Refusal([&] { BuildFromCounts(c.counts); }).code, c.code);
}

TEST(Huffman, ByteWithoutCodeIsRefused) {
    BuildFor(FromText("abc"));
    // Value 0 lies at the bottom of the never-seen chain, far below 24 levels, which is what makes
    // it a byte without a code here.
    ASSERT_EQ(huffbits[0], 0);
    const Bytes in = {'a', 0, 'b'};
    uint8_t out[16];
    for (auto coder : {HuffCompress, HuffCompressHuge}) {
        HuffError e = Refusal([&] { coder(in.data(), 3, out); });
        EXPECT_EQ(e.code, HuffError::NoCode);
        EXPECT_EQ(e.value, 0);
    }
}

// Long inputs are coded four bytes a step; a byte without a code anywhere in
// them is still the one reported, and nothing is written past the room.
TEST(Huffman, ByteWithoutCodeInALongInputIsRefused) {
    BuildFor(FromText("abc"));
    const uint8_t codeless[] = {0, 7, 0xFF};
    for (size_t at : {size_t(0), size_t(1), size_t(3), size_t(2001), size_t(4930), size_t(4999)}) {
        Bytes in(5000);
        for (size_t i = 0; i < in.size(); i++) in[i] = uint8_t("abc"[i % 3]);
        in[at] = codeless[at % 3];
        if (at + 9 < in.size()) in[at + 9] = 0x10;  // a later one is not the one reported
        for (auto coder : {HuffCompress, HuffCompressHuge}) {
            // Codes of a, b and c have at most 3 bits, which bounds the coded bytes; 5 more cover
            // the trailing byte and the four of spare room, and the last 16 are the guard.
            Bytes out(5000 * 3 / 8 + 5 + 16, 0xAA);
            HuffError e = Refusal([&] { coder(in.data(), uint32_t(in.size()), out.data()); });
            EXPECT_EQ(e.code, HuffError::NoCode) << at;
            EXPECT_EQ(e.value, codeless[at % 3]) << at;
            for (size_t i = out.size() - 16; i < out.size(); i++) ASSERT_EQ(out[i], 0xAA) << at;
        }
    }
}

TEST(Huffman, CountBytesAddsUp) {
    ResetHuffman();
    Bytes big(10000, 7);
    big[9999] = 8;
    CountBytes(big.data(), 10000);
    // A second call adds to the first: 9999 sevens and 3 more make 10002.
    CountBytes(big.data(), 3);
    EXPECT_EQ(counts[7], 10002u);
    EXPECT_EQ(counts[8], 1u);
    ResetHuffman();
    EXPECT_EQ(counts[7], 0u);
}

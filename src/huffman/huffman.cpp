// Byte counting, the tree and its codes, the large-input coder and the decoder.
#include "huffman/huffman.h"

#include <cstring>
#include <initializer_list>

#include "huffman/coder.h"

namespace tilmak {

namespace {

constexpr uint16_t HEADNODE = 254;
constexpr uint16_t MAXCODEBITS = 24;  // code + 7 bits of the current byte must fit 32 bits
constexpr uint32_t HUGEINPUT = 60000;
// Highest child value OptimizeNodes produces: entry 254 at byte 1016.
constexpr uint16_t MAXREF = 256 + HEADNODE * sizeof(huffnode);

// True when a byte value below this node was counted.
bool SubtreeCounted(uint16_t nodenum) {
    for (uint16_t child : {nodearray[nodenum].bit0, nodearray[nodenum].bit1}) {
        if (child < 256 ? counts[child] != 0 : SubtreeCounted(child - 256)) return true;
    }
    return false;
}

[[noreturn]] void DictionaryCorrupt() { throw HuffError{HuffError::DictionaryCorrupt}; }

void ClearCodes() {
    std::memset(huffbits, 0, sizeof huffbits);
    std::memset(huffstring, 0, sizeof huffstring);
    huffpairsready = false;
}

void TraceNode(uint16_t nodenum, uint16_t numbits, uint32_t bitstring) {
    numbits++;
    const uint16_t children[2] = {nodearray[nodenum].bit0, nodearray[nodenum].bit1};
    for (int branch = 0; branch < 2; branch++) {
        const uint32_t path = branch ? bitstring + (1u << (numbits - 1)) : bitstring;
        const uint16_t child = children[branch];
        if (child < 256) {
            huffbits[child] = numbits;
            huffstring[child] = path;
        } else if (numbits < MAXCODEBITS) {
            TraceNode(child - 256, numbits, path);
        } else if (SubtreeCounted(child - 256)) {
            // Values that never occur may stay without a code; counted ones may not.
            throw HuffError{HuffError::CodeTooLong};
        }
    }
}

// A code in the top bits of a word, its first bit lowest.
uint64_t TopAligned(uint8_t b) { return uint64_t(huffstring[b]) << (64 - huffbits[b]); }

void MakePairs() {
    for (uint32_t b1 = 0; b1 < 256; b1++) {
        for (uint32_t b0 = 0; b0 < 256; b0++) {
            const uint32_t n0 = huffbits[b0], n1 = huffbits[b1];
            huffpair[b0 | (b1 << 8)] = n0 == 0 || n1 == 0 ? NOCODEPAIR
                                                          : (TopAligned(uint8_t(b0)) >> n1) | TopAligned(uint8_t(b1)) | (n0 + n1);
        }
    }
    huffpairsready = true;
}

}  // namespace

// A byte that reached the coder without being counted may have no code;
// dropping it would lose data silently.
void HuffNoCode(uint8_t value) { throw HuffError{HuffError::NoCode, value}; }

void HuffNoCodeIn(const uint8_t* source, uint32_t length) {
    for (uint32_t i = 0; i < length; i++) {
        if (huffbits[source[i]] == 0) HuffNoCode(source[i]);
    }
    throw HuffError{HuffError::NoCode};  // not reached: the coder saw one
}

void CountBytes(const uint8_t* start, uint32_t length) {
    if (length < 4096) {
        for (uint32_t i = 0; i < length; i++) counts[start[i]]++;
        return;
    }
    // Four tables so runs of one value do not wait on one counter.
    uint32_t part[4][256] = {};
    uint32_t i = 0;
    for (; i + 4 <= length; i += 4) {
        part[0][start[i]]++;
        part[1][start[i + 1]]++;
        part[2][start[i + 2]]++;
        part[3][start[i + 3]]++;
    }
    for (; i < length; i++) part[0][start[i]]++;
    for (int v = 0; v < 256; v++) counts[v] += part[0][v] + part[1][v] + part[2][v] + part[3][v];
}

void Huffmanize() {
    ClearCodes();

    uint32_t prob[256];
    uint16_t value[256];
    for (int i = 0; i < 256; i++) {
        prob[i] = counts[i];
        value[i] = static_cast<uint16_t>(i);
    }

    uint16_t worknode = 0;
    int code0;
    for (;;) {
        // Strict comparisons: among equal weights the lowest index wins and
        // becomes the 0 branch.
        code0 = -1;
        uint32_t low = 0xFFFFFFFF;
        for (int i = 0; i < 256; i++) {
            if (prob[i] < low) {
                low = prob[i];
                code0 = i;
            }
        }
        int code1 = -1;
        low = 0x7FFFFFFF;
        for (int i = 0; i < 256; i++) {
            if (i != code0 && prob[i] < low) {
                low = prob[i];
                code1 = i;
            }
        }
        if (code1 < 0) break;

        nodearray[worknode].bit0 = value[code0];
        nodearray[worknode].bit1 = value[code1];
        value[code0] = static_cast<uint16_t>(worknode + 256);
        prob[code0] += prob[code1];
        prob[code1] = 0xFFFFFFFF;
        worknode++;
    }

    if (code0 < 0 || value[code0] < 256) throw HuffError{HuffError::LastNotANode};
    if (value[code0] != HEADNODE + 256) throw HuffError{HuffError::HeadNot254};

    TraceCodes();
}

void TraceCodes() {
    ClearCodes();
    TraceNode(HEADNODE, 0, 0);
    MakePairs();
}

// Reports the exact number of bytes that hold bits.
uint32_t HuffCompressHuge(const uint8_t* source, uint32_t length, uint8_t* dest) {
    if (length < HUGEINPUT) return HuffCompress(source, length, dest);
    std::memset(dest, 0, 4);
    const uint64_t bits = HuffCodeBits(source, length, dest);
    return static_cast<uint32_t>((bits + 7) / 8);
}

bool DictionaryValid(const huffnode* table) {
    for (int i = 0; i <= HEADNODE; i++) {
        if (table[i].bit0 > 510 || table[i].bit1 > 510) return false;
    }
    return true;
}

void OptimizeNodes(huffnode* table) {
    if (!DictionaryValid(table)) DictionaryCorrupt();
    for (int i = 0; i <= HEADNODE; i++) {
        for (uint16_t* child : {&table[i].bit0, &table[i].bit1}) {
            if (*child >= 256) *child = static_cast<uint16_t>(256 + (*child - 256) * sizeof(huffnode));
        }
    }
}

namespace {

template <bool Bounded>
uint32_t Expand(const uint8_t* source, uint32_t sourcelen, uint8_t* dest, uint32_t length,
                const huffnode* table) {
    const huffnode* head = table + HEADNODE;
    const huffnode* node = head;
    uint32_t produced = 0;
    uint32_t pos = 0;
    while (produced < length) {
        if (Bounded && pos >= sourcelen) break;
        const uint32_t byte = source[pos++];
        for (int bit = 0; bit < 8; bit++) {
            const uint16_t child = ((byte >> bit) & 1) ? node->bit1 : node->bit0;
            if (child < 256) {
                dest[produced++] = static_cast<uint8_t>(child);
                if (produced == length) return produced;
                node = head;
            } else {
                if (child > MAXREF) [[unlikely]]
                    DictionaryCorrupt();
                node = table + (child - 256) / sizeof(huffnode);
            }
        }
    }
    return produced;
}

}  // namespace

void HuffExpand(const uint8_t* source, uint8_t* dest, uint32_t length, const huffnode* hufftable) {
    Expand<false>(source, 0, dest, length, hufftable);
}

uint32_t HuffExpandSafe(const uint8_t* source, uint32_t sourcelen, uint8_t* dest, uint32_t length,
                        const huffnode* hufftable) {
    return Expand<true>(source, sourcelen, dest, length, hufftable);
}

void ResetHuffman() {
    std::memset(counts, 0, sizeof counts);
    std::memset(nodearray, 0, sizeof nodearray);
    ClearCodes();
}

}  // namespace tilmak

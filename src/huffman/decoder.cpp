// The table-driven decoder: the same bit stream as the walk in huffman.cpp,
// several values per lookup.
#include <cstring>

#include "core/littleendian.h"
#include "huffman/huffman.h"

namespace tilmak {

namespace {

constexpr uint16_t HEAD = 254;
constexpr uint32_t TABLEMASK = (1u << HUFFTABLEBITS) - 1;

constexpr uint64_t Entry(uint32_t values, uint32_t bits, uint32_t count, uint32_t node) {
    return values | uint64_t(bits) << 32 | uint64_t(count) << 40 | uint64_t(node) << 48;
}
constexpr uint32_t BitsOf(uint64_t e) { return uint32_t(e >> 32) & 0xFF; }
constexpr uint32_t CountOf(uint64_t e) { return uint32_t(e >> 40) & 0xFF; }
constexpr uint32_t NodeOf(uint64_t e) { return uint32_t(e >> 48); }

// The stream as the decoder reads it: a 64-bit window whose low `have` bits
// are the next ones. Bits above `have` are 0 or already the stream's own,
// so a refill may OR the same bytes in again.
struct BitReader {
    const uint8_t* source;
    uint32_t sourcelen;
    uint32_t pos = 0;
    uint64_t window = 0;
    uint32_t have = 0;

    // At least 56 bits while eight bytes are left to load, else all that is left.
    void Refill() {
        if (sourcelen - pos >= 8) {
            window |= Get64LE(source + pos) << have;
            pos += (63 - have) >> 3;
            have |= 56;
        } else {
            while (have <= 56 && pos < sourcelen) {
                window |= uint64_t(source[pos++]) << have;
                have += 8;
            }
        }
    }
    void Drop(uint32_t n) {
        window >>= n;
        have -= n;
    }
};

// Walks bit by bit from node until a value is stored (one value: true, back
// at the head) or, with untilEnd, until length values are out. False when
// the source runs out first.
bool Walk(const huffnode* nodes, BitReader& in, uint32_t& node, uint8_t* dest, uint32_t& produced,
          uint32_t length, bool untilEnd) {
    for (;;) {
        if (in.have == 0) {
            in.Refill();
            if (in.have == 0) return false;
        }
        const uint16_t child = (in.window & 1) ? nodes[node].bit1 : nodes[node].bit0;
        in.Drop(1);
        if (child < 256) {
            dest[produced++] = uint8_t(child);
            node = HEAD;
            if (!untilEnd || produced == length) return true;
        } else {
            node = child - 256u;
        }
    }
}

}  // namespace

void MakeDecoder(const huffnode* dictionary, HuffDecoder& decoder) {
    if (!DictionaryValid(dictionary)) throw HuffError{HuffError::DictionaryCorrupt};
    std::memcpy(decoder.node, dictionary, sizeof decoder.node);
    for (uint32_t index = 0; index <= TABLEMASK; index++) {
        uint32_t node = HEAD, values = 0, count = 0, bits = 0;
        while (bits < uint32_t(HUFFTABLEBITS) && count < 4) {
            const uint16_t child = ((index >> bits) & 1) ? dictionary[node].bit1 : dictionary[node].bit0;
            bits++;
            if (child < 256) {
                values |= uint32_t(child) << (8 * count++);
                node = HEAD;
            } else {
                node = child - 256u;
            }
        }
        decoder.entry[index] = Entry(values, bits, count, node);
    }
}

uint32_t HuffDecode(const HuffDecoder& decoder, const uint8_t* source, uint32_t sourcelen, uint8_t* dest,
                    uint32_t length) {
    BitReader in{source, sourcelen};
    uint32_t produced = 0;
    uint32_t node = HEAD;
    if (length == 0) return 0;
    const uint64_t* table = decoder.entry;
    // One lookup: its four value bytes are stored whole, so it needs room for four.
    auto lookup = [&](uint64_t e) {
        Put32LE(dest + produced, uint32_t(e));
        produced += CountOf(e);
        in.Drop(BitsOf(e));
        node = NodeOf(e);
    };
    for (;;) {
        in.Refill();
        if (in.have >= 4 * HUFFTABLEBITS && length - produced >= 16) {
            // Four lookups on one refill; a code left open ends the group.
            lookup(table[in.window & TABLEMASK]);
            if (node == HEAD) lookup(table[in.window & TABLEMASK]);
            if (node == HEAD) lookup(table[in.window & TABLEMASK]);
            if (node == HEAD) lookup(table[in.window & TABLEMASK]);
        } else if (in.have >= uint32_t(HUFFTABLEBITS) && length - produced >= 4) {
            lookup(table[in.window & TABLEMASK]);
        } else {
            break;   // the last bits or the last values
        }
        // A lookup leaves at most three values and an open code: room for one more.
        if (node != HEAD && !Walk(decoder.node, in, node, dest, produced, length, false)) return produced;
        if (produced == length) return produced;
    }
    Walk(decoder.node, in, node, dest, produced, length, true);
    return produced;
}

}  // namespace tilmak

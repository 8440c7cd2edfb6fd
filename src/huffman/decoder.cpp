// The table-driven decoder: the same bit stream as the walk in huffman.cpp,
// several values per lookup.
#include <cstring>

#include "core/littleendian.h"
#include "huffman/huffman.h"

namespace tilmak {

namespace {

constexpr uint16_t HEAD = 254;
constexpr uint32_t TABLEMASK = (1u << HUFFTABLEBITS) - 1;

// The bits used sit lowest, so the window shifts by the entry itself. A
// lookup that stores no value keeps the node it reached where the first
// value would be.
constexpr uint32_t Entry(uint32_t values, uint32_t bits, uint32_t count) { return bits | count << 6 | values << 8; }
constexpr uint32_t BitsOf(uint32_t e) { return e & 63; }
constexpr uint32_t CountOf(uint32_t e) { return (e >> 6) & 3; }
constexpr uint32_t ValuesOf(uint32_t e) { return e >> 8; }
constexpr uint32_t NodeOf(uint32_t e) { return CountOf(e) ? HEAD : (e >> 8) & 0xFF; }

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
        uint32_t node = HEAD, values = 0, count = 0, bits = 0, used = 0;
        while (bits < uint32_t(HUFFTABLEBITS) && count < 3) {
            const uint16_t child = ((index >> bits) & 1) ? dictionary[node].bit1 : dictionary[node].bit0;
            bits++;
            if (child < 256) {
                values |= uint32_t(child) << (8 * count++);
                node = HEAD;
                used = bits;
            } else {
                node = child - 256u;
            }
        }
        // A code the lookup could not finish is read again by the next one;
        // only a code longer than the table is walked on from its node.
        decoder.entry[index] = count ? Entry(values, used, count) : Entry(node, bits, 0);
    }
}

uint32_t HuffDecode(const HuffDecoder& decoder, const uint8_t* source, uint32_t sourcelen, uint8_t* dest,
                    uint32_t length) {
    BitReader in{source, sourcelen};
    uint32_t produced = 0;
    uint32_t node = HEAD;
    if (length == 0) return 0;
    const uint32_t* table = decoder.entry;
    for (;;) {
        // While eight source bytes and room for four lookups are left, four
        // lookups on one refill; the value bytes of a lookup are stored as
        // one word. A lookup that stores nothing has reached a long code.
        uint64_t window = in.window;
        uint32_t have = in.have;
        uint32_t e = 1u << 6;
        while (sourcelen - in.pos >= 8 && length - produced >= 13) {
            window |= Get64LE(source + in.pos) << have;
            in.pos += (63 - have) >> 3;
            have |= 56;
            for (int k = 0; k < 4; k++) {
                e = table[window & TABLEMASK];
                Put32LE(dest + produced, ValuesOf(e));
                produced += CountOf(e);
                window >>= BitsOf(e);
                have -= BitsOf(e);
                if (CountOf(e) == 0) break;
            }
            if (CountOf(e) == 0) break;
        }
        in.window = window;
        in.have = have;
        if (CountOf(e) != 0) {
            // Near the end of the source or of the values: one lookup at a
            // time while a whole one is left, then bit by bit.
            in.Refill();
            if (in.have < uint32_t(HUFFTABLEBITS) || length - produced < 4) break;
            e = table[in.window & TABLEMASK];
            Put32LE(dest + produced, ValuesOf(e));
            produced += CountOf(e);
            in.Drop(BitsOf(e));
        }
        if (CountOf(e) == 0) {
            node = NodeOf(e);
            if (!Walk(decoder.node, in, node, dest, produced, length, false)) return produced;
        }
        if (produced == length) return produced;
    }
    Walk(decoder.node, in, node, dest, produced, length, true);
    return produced;
}

}  // namespace tilmak

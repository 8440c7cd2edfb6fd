// The table-driven decoder: the same bit stream as the walk in huffman.cpp,
// several values per lookup, and long chunks as two halves at once.
#include <algorithm>
#include <cstring>
#include <vector>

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
constexpr uint32_t NodeOf(uint32_t e) { return (e >> 8) & 0xFF; }   // of an entry that stored no value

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

namespace {

// One decode: the bits, where its values go and how many it may store.
struct Stream {
    BitReader in;
    uint8_t* dest;
    uint32_t length;
    uint32_t produced = 0;

    uint64_t Consumed() const { return uint64_t(in.pos) * 8 - in.have; }
    // Room for a group of four lookups (three values each, the word of the
    // last reaching one byte further) on one refill of eight bytes.
    bool CanGroup() const { return in.sourcelen - in.pos >= 8 && length - produced >= 13; }
};

void Store(Stream& s, uint32_t e) {
    Put32LE(s.dest + s.produced, ValuesOf(e));
    s.produced += CountOf(e);
    s.in.Drop(BitsOf(e));
}

// The decode state in locals while lookups run: the values are stored
// through a byte pointer, which could alias any member of a Stream.
struct Lane {
    const uint8_t* source;
    uint8_t* dest;
    uint64_t window;
    uint32_t have, pos, produced;

    explicit Lane(const Stream& s)
        : source(s.in.source), dest(s.dest), window(s.in.window), have(s.in.have), pos(s.in.pos),
          produced(s.produced) {}
    void Back(Stream& s) const {
        s.in.window = window;
        s.in.have = have & 63;
        s.in.pos = pos;
        s.produced = produced;
    }
    // have counts modulo 64 here: a lookup takes its whole entry off it,
    // one mask fewer, as the fields above the bits used are multiples of 64.
    void Refill() {
        const uint32_t h = have & 63;
        window |= Get64LE(source + pos) << h;
        pos += (63 - h) >> 3;
        have = h | 56;
    }
    // One lookup; its value bytes are stored as one word.
    uint32_t Lookup(const uint32_t* table) {
        const uint32_t e = table[window & TABLEMASK];
        Put32LE(dest + produced, ValuesOf(e));
        produced += CountOf(e);
        window >>= BitsOf(e);
        have -= e;
        return e;
    }
};

// Four lookups on one refill (CanGroup must hold). Returns the last entry:
// one that stored nothing (CountOf 0) has reached a code longer than the table.
uint32_t Group(Stream& s, const uint32_t* table) {
    Lane l(s);
    l.Refill();
    uint32_t e = 0;
    for (int k = 0; k < 4; k++) {
        e = l.Lookup(table);
        if (CountOf(e) == 0) break;
    }
    l.Back(s);
    return e;
}

// Walks the code a lookup left open to its value; false when the source ends first.
bool Finish(const HuffDecoder& d, Stream& s, uint32_t e) {
    uint32_t node = NodeOf(e);
    return Walk(d.node, s.in, node, s.dest, s.produced, s.length, false);
}

// One lookup (or a long code walked to its end) while a whole lookup and room
// for its word are left. False, with nothing done, when not.
bool Single(const HuffDecoder& d, Stream& s, bool& ended) {
    s.in.Refill();
    if (s.in.have < uint32_t(HUFFTABLEBITS) || s.length - s.produced < 4) return false;
    const uint32_t e = d.entry[s.in.window & TABLEMASK];
    Store(s, e);
    if (CountOf(e) == 0 && !Finish(d, s, e)) ended = true;
    return true;
}

// Decodes to the end of the source or of the values.
uint32_t DecodeRest(const HuffDecoder& d, Stream& s) {
    bool ended = false;
    while (s.produced < s.length && !ended) {
        if (s.CanGroup()) {
            const uint32_t e = Group(s, d.entry);
            if (CountOf(e) == 0 && !Finish(d, s, e)) break;
        } else if (!Single(d, s, ended)) {
            uint32_t node = HEAD;
            Walk(d.node, s.in, node, s.dest, s.produced, s.length, true);
            break;
        }
    }
    return s.produced;
}

// Long chunks are decoded as two halves at once, the second into a scratch
// buffer from the middle byte of the source on, as if a code began there:
// two chains of lookups run side by side. Codes fall back into step soon
// after a wrong start, so once the first half reaches the middle it meets a
// position where the second half's decode stood between two codes, at the
// head; from there on both decode the same bits the same way, and the
// second half's values are the rest of the chunk. Returns false when no such
// position turns up; the first half then goes on alone.
constexpr uint32_t SPLITLENGTH = 4096;
constexpr uint32_t SPLITSOURCE = 1024;
constexpr uint32_t SPLITMAX = 1u << 24;   // the scratch buffer stays modest
constexpr int MARKS = 64;                 // positions of the second half kept for the meeting

bool DecodeSplit(const HuffDecoder& d, Stream& a, uint32_t& result) {
    static thread_local std::vector<uint8_t> scratch;
    if (scratch.size() < a.length + 16) scratch.resize(a.length + 16);
    const uint32_t mid = a.in.sourcelen / 2;
    const uint64_t midbit = uint64_t(mid) * 8;
    Stream b{BitReader{a.in.source + mid, a.in.sourcelen - mid}, scratch.data(), a.length};
    struct Mark {
        uint64_t bit;       // position in the source
        uint32_t produced;  // values of the second half before it
    } marks[MARKS];
    int nmarks = 0;
    bool bended = false;
    while (nmarks < MARKS) {
        marks[nmarks++] = {midbit + b.Consumed(), b.produced};
        if (!Single(d, b, bended) || bended) return false;
    }
    // Side by side while the first half is a group short of the first mark,
    // and both have eight source bytes and room for a group.
    const uint32_t* table = d.entry;
    for (;;) {
        if (!(a.Consumed() + 4 * HUFFTABLEBITS < midbit && a.CanGroup() && b.CanGroup())) break;
        Lane la(a), lb(b);
        const uint32_t alimit = uint32_t(std::min<uint64_t>(a.in.sourcelen - 8, (midbit - 4 * HUFFTABLEBITS) / 8));
        const uint32_t blimit = b.in.sourcelen - 8;
        const uint32_t aroom = a.length - 13, broom = b.length - 13;
        uint32_t ea = 1u << 6, eb = 1u << 6;
        // A position below alimit bytes keeps the first half a group short of the mark.
        while (la.pos <= alimit && lb.pos <= blimit && la.produced <= aroom && lb.produced <= broom) {
            la.Refill();
            lb.Refill();
            for (int k = 0; k < 4; k++) {
                ea = la.Lookup(table);
                eb = lb.Lookup(table);
                if ((CountOf(ea) == 0) | (CountOf(eb) == 0)) break;
            }
            if ((CountOf(ea) == 0) | (CountOf(eb) == 0)) break;
        }
        la.Back(a);
        lb.Back(b);
        if (CountOf(ea) == 0 && !Finish(d, a, ea)) return false;
        if (CountOf(eb) == 0 && !Finish(d, b, eb)) break;
        if (CountOf(ea) != 0 && CountOf(eb) != 0) break;
    }
    while (a.Consumed() + 4 * HUFFTABLEBITS < midbit && a.CanGroup()) {
        const uint32_t e = Group(a, d.entry);
        if (CountOf(e) == 0 && !Finish(d, a, e)) return false;
    }
    // The first half one lookup at a time, looking for a mark at its position.
    int m = 0;
    bool aended = false;
    for (;;) {
        const uint64_t at = a.Consumed();
        while (m < nmarks && marks[m].bit < at) m++;
        if (m == nmarks) return false;
        if (marks[m].bit == at) break;
        if (!Single(d, a, aended) || aended) return false;
    }
    if (marks[m].produced > a.produced) return false;   // the second half may lack values
    DecodeRest(d, b);
    const uint32_t take = std::min(b.produced - marks[m].produced, a.length - a.produced);
    std::memcpy(a.dest + a.produced, scratch.data() + marks[m].produced, take);
    result = a.produced + take;
    return true;
}

}  // namespace

uint32_t HuffDecode(const HuffDecoder& decoder, const uint8_t* source, uint32_t sourcelen, uint8_t* dest,
                    uint32_t length) {
    if (length == 0) return 0;
    Stream a{BitReader{source, sourcelen}, dest, length};
    uint32_t result = 0;
    if (length >= SPLITLENGTH && length <= SPLITMAX && sourcelen >= SPLITSOURCE && DecodeSplit(decoder, a, result))
        return result;
    return DecodeRest(decoder, a);
}

}  // namespace tilmak

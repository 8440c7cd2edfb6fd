/*
 * Cuts a module into records, then walks them in file order to collect names, segment, public
 * symbol and data into one Linked. Most faults are reported as non-fatal GoogleTest failures, so
 * reading goes on where it can and one run may show several. Segment and group records refer to
 * names by number, so the name list has to come before them.
 */
#include "support/omf_reader.h"

#include <gtest/gtest.h>

namespace tilmak::test {

// Records: type byte, 16-bit length (contents and checksum), contents, checksum.
std::vector<OmfRecord> ParseOmf(const std::vector<uint8_t>& m) {
    std::vector<OmfRecord> out;
    size_t at = 0;
    while (at < m.size()) {
        EXPECT_LE(at + 3, m.size()) << "record header cut at " << at;
        // The expectation only reports, so the same condition is tested again to leave before
        // reading past the end.
        if (at + 3 > m.size()) break;
        OmfRecord r;
        r.type = m[at];
        r.length = uint16_t(m[at + 1] | (m[at + 2] << 8));
        EXPECT_GE(r.length, 1) << "record at " << at;
        EXPECT_LE(at + 3 + r.length, m.size()) << "record at " << at << " runs past the end";
        if (r.length < 1 || at + 3 + r.length > m.size()) break;
        // The length includes the checksum but not the 3 header bytes: length 4 means 3 content
        // bytes, then the checksum, and the next record 7 bytes on.
        r.body.assign(m.begin() + long(at) + 3, m.begin() + long(at + 3 + r.length - 1));
        r.checksum = m[at + 3 + r.length - 1];
        r.sum = 0;
        // A correct checksum brings this sum to 0 modulo 256. Link judges it, because it treats
        // the module header differently.
        for (size_t i = at; i < at + 3 + r.length; i++) r.sum = uint8_t(r.sum + m[i]);
        out.push_back(r);
        at += 3 + r.length;
    }
    return out;
}

static uint16_t W(const std::vector<uint8_t>& b, size_t at) { return uint16_t(b[at] | (b[at + 1] << 8)); }

// Each name is a length byte and its characters. Empty names are kept, since other records count
// positions: 00 04 C O D E makes CODE number 2.
static std::vector<std::string> Names(const OmfRecord& r) {
    std::vector<std::string> names;
    for (size_t at = 0; at < r.body.size();) {
        size_t n = r.body[at];
        if (at + 1 + n > r.body.size()) {
            ADD_FAILURE() << "name runs past its record";
            break;
        }
        names.emplace_back(r.body.begin() + long(at) + 1, r.body.begin() + long(at + 1 + n));
        at += 1 + n;
    }
    return names;
}

Linked Link(const std::vector<uint8_t>& module) {
    Linked l;
    std::vector<OmfRecord> rs = ParseOmf(module);
    std::vector<uint8_t> order;
    for (const OmfRecord& r : rs) {
        order.push_back(r.type);
        if (r.type == 0x80) {
            EXPECT_EQ(r.checksum, 0);
            l.module.assign(r.body.begin() + 1, r.body.begin() + 1 + r.body[0]);
        } else {
            EXPECT_EQ(r.sum, 0) << "record type " << int(r.type);
        }
        // Shortest contents of each record kind this reader looks into.
        size_t least = 0;
        switch (r.type) {
        case 0x80: least = 1; break;
        case 0x98: least = 6; break;
        case 0x9A: least = 3; break;
        case 0x90: least = 3; break;
        case 0xA0: least = 3; break;
        }
        // The fixed minimum is tested first, so body[2] exists when the public record's own size
        // is worked out: a 4-letter name needs 10 bytes.
        if (r.body.size() < least || (r.type == 0x90 && r.body.size() < 6u + r.body[2]) ||
            (r.type == 0x80 && r.body.size() < 1u + r.body[0])) {
            ADD_FAILURE() << "record type " << int(r.type) << " too short";
            continue;
        }
        switch (r.type) {
        case 0x96: l.names = Names(r); break;
        case 0x98:
            l.segattr = r.body[0];
            l.seglength = W(r.body, 1);
            // Name numbers start at 1. Number 0 wraps to a huge index, so at() throws for it as
            // for one past the list.
            l.segname = l.names.at(r.body[3] - 1u);
            l.classname = l.names.at(r.body[4] - 1u);
            l.overlay = l.names.at(r.body[5] - 1u);
            break;
        case 0x9A:
            l.group = true;
            l.groupname = l.names.at(r.body[0] - 1u);
            EXPECT_EQ(r.body.size(), 3u);
            EXPECT_EQ(r.body[1], 0xFF);
            EXPECT_EQ(r.body[2], 1);
            break;
        case 0x90:
            l.pubgroup = r.body[0];
            l.pubseg = r.body[1];
            l.pubname.assign(r.body.begin() + 3, r.body.begin() + 3 + r.body[2]);
            // The offset follows the name: with 4 letters it is at bytes 7 and 8, the type index
            // at 9.
            l.pubofs = W(r.body, 3 + r.body[2]);
            EXPECT_EQ(r.body[5 + r.body[2]], 0);  // type index
            EXPECT_EQ(r.body.size(), 6u + r.body[2]);
            break;
        case 0xA0: {
            EXPECT_EQ(r.body[0], 1);
            uint16_t ofs = W(r.body, 1);
            // Blocks have to join without gap or overlap: after 1024 bytes the next offset must be
            // 1024.
            EXPECT_EQ(ofs, l.data.size());
            l.data.insert(l.data.end(), r.body.begin() + 3, r.body.end());
            l.blocks.emplace_back(ofs, r.body.size() - 3);
            EXPECT_EQ(r.length, r.body.size() - 3 + 4);
            break;
        }
        case 0x8A:
            l.ended = true;
            EXPECT_EQ(r.body, std::vector<uint8_t>{0x00});
            break;
        }
    }
    // THEADR COMENT LNAMES SEGDEF [GRPDEF] PUBDEF LEDATA... MODEND
    size_t i = 0;
    // Moves on only when the type matches, so trying the optional group record costs nothing when
    // it is absent.
    auto next = [&](uint8_t t) { return i < order.size() && order[i] == t ? (i++, true) : false; };
    EXPECT_TRUE(next(0x80) && next(0x88) && next(0x96) && next(0x98));
    next(0x9A);
    EXPECT_TRUE(next(0x90));
    while (next(0xA0)) {
    }
    EXPECT_TRUE(next(0x8A));
    // Catches records left over after the expected sequence.
    EXPECT_EQ(i, order.size());
    return l;
}

}  // namespace tilmak::test

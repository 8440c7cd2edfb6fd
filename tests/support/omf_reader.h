// An independent reader of 16-bit OMF object modules, written from the
// record layout: what a linker would take from a module, with every record's
// checksum and the record order checked through GoogleTest expectations.
#pragma once
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace tilmak::test {

struct OmfRecord {
    uint8_t type;
    uint16_t length;
    std::vector<uint8_t> body;  // without the checksum
    uint8_t checksum;
    uint8_t sum;                // of every byte of the record
};

std::vector<OmfRecord> ParseOmf(const std::vector<uint8_t>& module);

struct Linked {
    std::string module;                 // THEADR name
    std::vector<std::string> names;     // LNAMES
    uint8_t segattr = 0;
    uint16_t seglength = 0;
    std::string segname, classname, overlay;
    bool group = false;
    std::string groupname;
    uint8_t pubgroup = 0xEE, pubseg = 0;
    std::string pubname;
    uint16_t pubofs = 0xFFFF;
    std::vector<uint8_t> data;                         // the segment's bytes
    std::vector<std::pair<uint16_t, size_t>> blocks;   // LEDATA offset, size
    bool ended = false;
};

// Reads a module of one segment, one public and its data records.
Linked Link(const std::vector<uint8_t>& module);

}  // namespace tilmak::test

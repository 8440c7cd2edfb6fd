// The input of fuzz_unpack: one byte of switches, four 16-bit lengths
// (0xFFFF: the file is missing) of the header, dictionary, information file and
// header source, those files, then the graphics file.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "unpack/package.h"

namespace tilmak::fuzz {

// Switches: bits 0-1 the adapter (C, E, V), bit 2 -X, bit 3 verify, bit 4 no graphics file.
inline bool ReadInput(const uint8_t* data, size_t size, unpack::PackageFiles& f, bool& verify) {
    if (size < 9) return false;
    f = unpack::PackageFiles{};
    f.adapter = "CEVE"[data[0] & 3];
    f.munged = data[0] & 4;
    verify = data[0] & 8;
    f.ext = "FUZ";
    f.graphName = unpack::GraphName(f.adapter, f.ext);
    f.headName = unpack::HeadName(f.adapter, f.ext);
    f.dictName = unpack::DictName(f.adapter, f.ext);
    f.infoName = unpack::InfoName(f.adapter, f.ext);
    f.hName = unpack::HName(f.adapter, f.ext);
    size_t at = 9;
    std::optional<std::vector<uint8_t>>* slots[3] = {&f.head, &f.dict, &f.info};
    for (int i = 0; i < 4; i++) {
        const size_t len = data[1 + 2 * i] | data[2 + 2 * i] << 8;
        if (len == 0xFFFF) continue;
        if (at + len > size) return false;
        if (i < 3) *slots[i] = std::vector<uint8_t>(data + at, data + at + len);
        else f.hsource = std::string(data + at, data + at + len);
        at += len;
    }
    if (!(data[0] & 16)) f.graph = std::vector<uint8_t>(data + at, data + size);
    return true;
}

inline std::vector<uint8_t> WriteInput(const unpack::PackageFiles& f, bool verify) {
    const uint8_t a = f.adapter == 'C' ? 0 : f.adapter == 'E' ? 1 : 2;
    std::vector<uint8_t> v{uint8_t(a | (f.munged ? 4 : 0) | (verify ? 8 : 0) | (f.graph ? 0 : 16))};
    std::vector<uint8_t> h;
    if (f.hsource) h.assign(f.hsource->begin(), f.hsource->end());
    const std::optional<std::vector<uint8_t>> parts[4] = {f.head, f.dict, f.info,
                                                           f.hsource ? std::optional(h) : std::nullopt};
    for (const auto& p : parts) {
        const size_t len = p ? p->size() : 0xFFFF;
        v.push_back(uint8_t(len));
        v.push_back(uint8_t(len >> 8));
    }
    for (const auto& p : parts)
        if (p) v.insert(v.end(), p->begin(), p->end());
    if (f.graph) v.insert(v.end(), f.graph->begin(), f.graph->end());
    return v;
}

}  // namespace tilmak::fuzz

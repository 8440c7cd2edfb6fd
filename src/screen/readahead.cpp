#include "screen/readahead.h"

#include <fstream>
#include <iterator>
#include <thread>

#include "platform/dosname.h"

namespace tilmak {
namespace {

std::thread reader;
std::vector<DecodedScreen> ahead;   // the reader's until it is joined

void Join() {
    if (reader.joinable()) reader.join();
}

// The file as LoadLBM would read it; false where LoadLBM would stop before
// decoding (or the read fails here), and then it reads it itself.
bool ReadWhole(const std::string& name, std::vector<uint8_t>* bytes) {
    if (name.empty() || !pc::FileExists(name)) return false;
    std::ifstream in(pc::HostPath(name), std::ios::binary);
    if (!in) return false;
    bytes->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad() && !bytes->empty() && bytes->size() <= lbmmemmax;
}

void ReadAll(std::vector<std::string> names) {
    try {
        for (const std::string& given : names) {
            const std::string name = CompleteName(given);
            std::vector<uint8_t> bytes;
            if (!ReadWhole(name, &bytes)) continue;
            DecodedScreen d = DecodeScreen(name, std::move(bytes));
            if (!d.memoryShort) ahead.push_back(std::move(d));
        }
    } catch (const std::exception&) {
        // Out of memory here: what was not read ahead is read at its LOAD.
    }
}

}  // namespace

void ReadAhead(std::vector<std::string> names) {
    EndReadAhead();
    try {
        reader = std::thread(ReadAll, std::move(names));
    } catch (const std::exception&) {
        // No thread to be had: the LOAD reads its files itself.
    }
}

bool TakeReadAhead(const std::string& name, const std::vector<uint8_t>& bytes, DecodedScreen* out) {
    Join();
    for (DecodedScreen& d : ahead) {
        if (d.name != name || d.file != bytes) continue;
        *out = std::move(d);
        d = DecodedScreen{};
        return true;
    }
    return false;
}

void EndReadAhead() {
    Join();
    ahead.clear();
}

}  // namespace tilmak

// The game's C loader (loader/tlkload.c) on arbitrary files: every damaged
// package must end in error codes, never a read or write outside a buffer.
// The input is fuzz_unpack's: the same seeds serve both.
#include <vector>

#include "unpack_input.h"

extern "C" {
#include "tlkload.h"
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    tilmak::unpack::PackageFiles files;
    bool verify = false;
    if (!tilmak::fuzz::ReadInput(data, size, files, verify) || !files.head || !files.dict || !files.info) return 0;
    // Exact-size copies, so that the sanitizer sees a read past any of them.
    std::vector<uint8_t> head(*files.head), dict(*files.dict), info(*files.info);
    std::vector<uint8_t> graph = files.graph ? *files.graph : std::vector<uint8_t>();
    tlk_package p;
    if (tlk_open_buffers(&p, files.adapter, head.data(), long(head.size()), dict.data(), long(dict.size()),
                         info.data(), long(info.size()), graph.empty() ? nullptr : graph.data(),
                         long(graph.size())) != TLK_OK)
        return 0;
    for (long n = 0; n < tlk_count(&p) && n < 4096; n++) {
        tlk_info c;
        if (tlk_chunk(&p, n, &c) != TLK_OK || c.sparse || c.expanded > (1L << 20)) continue;
        std::vector<uint8_t> out(size_t(c.expanded));
        tlk_expand(&p, n, out.data(), long(out.size()));
    }
    return 0;
}

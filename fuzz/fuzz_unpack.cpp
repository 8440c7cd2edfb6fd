// The package reader of tilmak-unpack on arbitrary files: it must end with
// faults, never read or write out of bounds, hang or stop the process.
#include <ostream>
#include <sstream>

#include "unpack/tool.h"
#include "unpack_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    tilmak::unpack::PackageFiles files;
    bool verify = false;
    if (!tilmak::fuzz::ReadInput(data, size, files, verify)) return 0;
    tilmak::unpack::Package p = tilmak::unpack::ReadPackage(std::move(files), verify);
    tilmak::unpack::UnmungeItems(p);
    std::ostringstream out;
    tilmak::unpack::ListPackage(p, out);
    return 0;
}

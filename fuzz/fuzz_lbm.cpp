// The screen reader on arbitrary files: every input must either convert or
// stop through errout, never touch memory outside its buffers.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

#include "core/stop.h"
#include "core/settings.h"
#include "core/state.h"
#include "screen/lbmload.h"

using namespace tilmak;

namespace {
char folder[] = "/tmp/tilmak_fuzz_lbm_XXXXXX";

// Every process of a run makes a folder (-fork starts one a minute): leave none behind.
void RemoveFolder() {
    std::remove((std::string(folder) + "/FUZZ.LBM").c_str());
    ::rmdir(folder);
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // LoadLBM reads a named file: give it a folder of its own.
    if (!mkdtemp(folder) || chdir(folder) != 0) std::abort();
    std::atexit(RemoveFolder);
    lbmmemmax = 1u << 20;   // huge headers would only spend the time zeroing memory
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FILE* f = std::fopen("FUZZ.LBM", "wb");
    if (!f) std::abort();
    if (size && std::fwrite(data, 1, size, f) != size) std::abort();
    std::fclose(f);

    noshow = 0;   // the palette path runs too
    char name[64] = "fuzz";
    try {
        std::vector<uint8_t> screen = LoadLBM(name, &CurrentLBM);
        // What the grabbers will assume of it.
        uint64_t want = uint64_t(uint16_t(CurrentLBM.width) / 8) * uint16_t(CurrentLBM.height) *
                        uint64_t(CurrentLBM.planes);
        if (screen.size() != want) std::abort();
    } catch (const ProgramExit&) {
    }
    return 0;
}

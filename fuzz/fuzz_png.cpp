// The PNG screen path on arbitrary files, for each adapter: every input must
// either convert or stop through errout, never touch memory outside its
// buffers, and an alpha mask must have the screen's size.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

#include "core/settings.h"
#include "core/state.h"
#include "core/stop.h"
#include "screen/lbmload.h"

using namespace tilmak;

namespace {
char folder[] = "/tmp/tilmak_fuzz_png_XXXXXX";

void RemoveFolder() {
    std::remove((std::string(folder) + "/FUZZ.PNG").c_str());
    std::remove((std::string(folder) + "/PAL.BIN").c_str());
    ::rmdir(folder);
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    if (!mkdtemp(folder) || chdir(folder) != 0) std::abort();
    std::atexit(RemoveFolder);
    // The VGA colours of RGB screens: a grey ramp.
    FILE* f = std::fopen("PAL.BIN", "wb");
    if (!f) std::abort();
    for (int i = 0; i < 768; i++) std::fputc(i / 3, f);
    std::fclose(f);
    lbmmemmax = 1u << 20;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FILE* f = std::fopen("FUZZ.PNG", "wb");
    if (!f) std::abort();
    if (size && std::fwrite(data, 1, size, f) != size) std::abort();
    std::fclose(f);

    // The adapter from the file's length, so one input reaches all three.
    format = "CEV"[size % 3];
    paletteFile = "PAL.BIN";
    noshow = 0;
    char name[64] = "FUZZ.PNG";
    try {
        std::vector<uint8_t> screen = LoadLBM(name, &CurrentLBM);
        const uint64_t want = uint64_t(uint16_t(CurrentLBM.width) / 8) * uint16_t(CurrentLBM.height) *
                              uint64_t(CurrentLBM.planes);
        if (screen.size() != want) std::abort();
        std::vector<uint8_t> mask;
        LBMtype m{};
        if (AlphaMask(mask, &m) && (mask.size() != want || m.width != CurrentLBM.width)) std::abort();
    } catch (const ProgramExit&) {
    }
    return 0;
}

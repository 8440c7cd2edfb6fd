// Screen reading: the ByteRun1 rows and the conversion to the adapter's
// layout, on the screens of the end-to-end projects (bench/e2e.py), held in
// memory. MB/s of converted screen bytes (the "MB" counter, per second).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "screen/lbmload.h"

using namespace tilmak;
using Bytes = std::vector<uint8_t>;

namespace {

// One screen file kept whole in memory, with the header fields that Parse reads out of it. Convert
// then works from these alone, without touching the disk while it is timed.
struct Screen {
    Bytes file;
    // An offset into file, not a pointer, so it stays right when a Screen is copied or moved
    // between vectors.
    size_t body = 0;
    uint16_t width = 0, height = 0;
    int planes = 0, compress = 0;
    bool pbm = false;
};

// Big-endian, as IFF stores its lengths. The first byte is widened before the shift because a
// promoted int could not hold a value of 0x80 or more shifted by 24.
uint32_t Be32(const uint8_t* p) { return uint32_t(p[0]) << 24 | p[1] << 16 | p[2] << 8 | p[3]; }

// Walks the chunks from offset 12, past FORM, its length and the form type, until BODY. Returns
// false if there is no FORM or no BODY.
bool Parse(Screen& s) {
    const Bytes& f = s.file;
    if (f.size() < 12 || std::memcmp(f.data(), "FORM", 4) != 0) return false;
    s.pbm = std::memcmp(f.data() + 8, "PBM ", 4) == 0;
    for (size_t pos = 12; pos + 8 <= f.size();) {
        const uint32_t n = Be32(f.data() + pos + 4);
        if (std::memcmp(f.data() + pos, "BMHD", 4) == 0 && pos + 27 <= f.size()) {
            s.width = uint16_t(f[pos + 8] << 8 | f[pos + 9]);
            s.height = uint16_t(f[pos + 10] << 8 | f[pos + 11]);
            s.planes = f[pos + 16];
            s.compress = f[pos + 18];
        }
        if (std::memcmp(f.data() + pos, "BODY", 4) == 0) {
            s.body = pos + 8;
            // Planes is still zero if no BMHD came before BODY; such a screen has no usable layout
            // and is refused.
            return s.planes != 0;
        }
        // Chunks are padded to an even length: n = 5 advances by 8 + 5 + 1 = 14.
        pos += 8 + n + (n & 1);
    }
    return false;
}

// The screens of a generated project for one adapter, PICS of them.
std::vector<Screen> Screens(char letter, int pics) {
    namespace fs = std::filesystem;
    const std::string dir = std::string(CORPUS_DIR) + "/screens-" + letter;
    // Screens left from an earlier run would otherwise be picked up by the directory loop below.
    fs::remove_all(dir);
    fs::create_directories(dir);
    const std::string gen = std::string(DEMOGEN_EXE) + " --bulk " + dir + " " + letter + " " +
                            std::to_string(pics) + " 0 0 >&2";   // standard output is the figures'
    std::vector<Screen> out;
    // An empty result is the failure signal that main checks for.
    if (std::system(gen.c_str()) != 0) return out;
    for (const auto& e : fs::directory_iterator(dir)) {
        if (e.path().extension() != ".LBM") continue;
        std::ifstream in(e.path(), std::ios::binary);
        Screen s;
        s.file.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        if (Parse(s)) out.push_back(std::move(s));
    }
    return out;
}

void Convert(benchmark::State& state, const std::vector<Screen>* screens) {
    size_t bytes = 0;
    // Converted size, and the same sum that advances the write pointer below: 320x200 in 8 planes
    // gives 40 * 200 * 8 = 64000 bytes.
    for (const Screen& s : *screens) bytes += size_t(s.width / 8) * s.height * size_t(s.planes);
    Bytes dest(bytes);
    for (auto _ : state) {
        uint8_t* to = dest.data();
        for (const Screen& s : *screens) {
            const uint8_t* rows = s.file.data() + s.body;
            const uint8_t* end = s.file.data() + s.file.size();
            // Five bytes: the four letters and the terminating zero.
            std::memcpy(typestr, s.pbm ? "PBM " : "ILBM", 5);
            if (s.planes == 2) Do_CGA_Screen(rows, end, s.compress, 2, s.width, s.height, to);
            if (s.planes == 4) Do_EGA_Screen(rows, end, s.compress, 4, s.width, s.height, to);
            if (s.planes == 8) Do_MCGA_Screen(rows, end, s.compress, s.width, s.height, to);
            to += size_t(s.width / 8) * s.height * size_t(s.planes);
        }
        // Makes the compiler treat the converted bytes as read, so the writes are kept.
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations() * bytes));
    state.counters["MB"] = benchmark::Counter(double(bytes) / 1e6, benchmark::Counter::kIsIterationInvariantRate);
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    // C and E screens: the coded rows; V: half of them 8-plane ILBM, half PBM.
    static std::vector<Screen> sets[3] = {Screens('C', 40), Screens('E', 40), Screens('V', 40)};
    static std::vector<Screen> planar, chunky;
    // The V screens are split by form type, so each layout gets its own figure.
    for (const Screen& s : sets[2]) (s.pbm ? chunky : planar).push_back(s);
    if (sets[0].empty() || sets[1].empty() || planar.empty() || chunky.empty()) {
        std::fprintf(stderr, "bench_screen: cannot make the screens in %s\n", CORPUS_DIR);
        return 1;
    }
    // Registration only stores the pointer; the sets must outlive RunSpecifiedBenchmarks, where
    // Convert is called.
    benchmark::RegisterBenchmark("Screen/CGA", Convert, &sets[0]);
    benchmark::RegisterBenchmark("Screen/EGA", Convert, &sets[1]);
    benchmark::RegisterBenchmark("Screen/VGA-ILBM", Convert, &planar);
    benchmark::RegisterBenchmark("Screen/VGA-PBM", Convert, &chunky);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

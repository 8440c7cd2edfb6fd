// Coder and decoder throughput on tile-like data (16x16 EGA tiles: four
// planes, few colours per tile, long runs), in MB/s of uncoded bytes (the "MB" counter, per second).
#include <benchmark/benchmark.h>

#include <cstring>
#include <random>
#include <vector>

#include "huffman/huffman.h"

using namespace tilmak;

namespace {

std::vector<uint8_t> TileData(size_t size) {
    std::mt19937 rng(1990);
    std::vector<uint8_t> out;
    out.reserve(size + 128);
    while (out.size() < size) {
        uint8_t pal[4];
        for (auto& c : pal) c = uint8_t(rng() % 16);
        uint8_t pix[16][16];
        int colour = 0;
        for (int y = 0; y < 16; y++) {
            for (int x = 0; x < 16; x++) {
                if (rng() % 6 == 0) colour = int(rng() % 4);  // runs of one colour
                pix[y][x] = pal[colour];
            }
        }
        for (int plane = 0; plane < 4; plane++) {
            for (int y = 0; y < 16; y++) {
                for (int half = 0; half < 2; half++) {
                    uint8_t b = 0;
                    for (int x = 0; x < 8; x++) b = uint8_t(b << 1 | ((pix[y][half * 8 + x] >> plane) & 1));
                    out.push_back(b);
                }
            }
        }
    }
    out.resize(size);
    return out;
}

struct Fixture {
    std::vector<uint8_t> data, coded, decoded;
    huffnode table[256];
    uint32_t codedlen = 0;

    explicit Fixture(size_t size) : data(TileData(size)) {
        ResetHuffman();
        CountBytes(data.data(), uint32_t(data.size()));
        Huffmanize();
        coded.resize(data.size() * 3 + 8);
        codedlen = HuffCompressHuge(data.data(), uint32_t(data.size()), coded.data());
        std::memcpy(table, nodearray, sizeof table);
        OptimizeNodes(table);
        decoded.resize(data.size());
    }
};

void Rate(benchmark::State& state, size_t bytes) {
    state.SetBytesProcessed(int64_t(state.iterations() * bytes));
    state.counters["MB"] = benchmark::Counter(double(bytes) / 1e6, benchmark::Counter::kIsIterationInvariantRate);
}

void BM_Coder(benchmark::State& state) {
    Fixture f(size_t(state.range(0)));
    for (auto _ : state) {
        benchmark::DoNotOptimize(HuffCompressHuge(f.data.data(), uint32_t(f.data.size()), f.coded.data()));
        benchmark::ClobberMemory();
    }
    state.counters["ratio"] = double(f.codedlen) / double(f.data.size());
    Rate(state, f.data.size());
}

void BM_FastCoder(benchmark::State& state) {
    Fixture f(size_t(state.range(0)));
    for (auto _ : state) {
        benchmark::DoNotOptimize(HuffCompress(f.data.data(), uint32_t(f.data.size()), f.coded.data()));
        benchmark::ClobberMemory();
    }
    Rate(state, f.data.size());
}

void BM_Decoder(benchmark::State& state) {
    Fixture f(size_t(state.range(0)));
    for (auto _ : state) {
        HuffExpand(f.coded.data(), f.decoded.data(), uint32_t(f.decoded.size()), f.table);
        benchmark::ClobberMemory();
    }
    if (f.decoded != f.data) state.SkipWithError("decoded data differs");
    Rate(state, f.data.size());
}

void BM_CountBytes(benchmark::State& state) {
    Fixture f(size_t(state.range(0)));
    for (auto _ : state) {
        CountBytes(f.data.data(), uint32_t(f.data.size()));
        benchmark::ClobberMemory();
    }
    Rate(state, f.data.size());
}

}  // namespace

BENCHMARK(BM_Coder)->Arg(64 << 10)->Arg(4 << 20);
BENCHMARK(BM_FastCoder)->Arg(59999);
BENCHMARK(BM_Decoder)->Arg(64 << 10)->Arg(4 << 20);
BENCHMARK(BM_CountBytes)->Arg(64 << 10)->Arg(4 << 20);

BENCHMARK_MAIN();

// Coder and decoder throughput on real item data: the chunks of generated
// projects (the end-to-end benchmark's, see bench/e2e.py), grabbed by this
// build's tilmak and read back with tilmak-unpack's reader. Every chunk is
// coded and decoded on its own, as the output stage and the reader do, with
// the run's own dictionary. zlib's Huffman-only deflate and its inflate run
// on the same chunks in the same run, for comparison, and libdeflate's
// decompressor on zlib's streams. Figures are MB/s of uncoded bytes (the
// "MB" counter, per second). What is said about the corpus goes to standard
// error, so that --benchmark_format=json prints JSON alone.
#include <benchmark/benchmark.h>
#include <libdeflate.h>
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "huffman/huffman.h"
#include "unpack/package.h"

using namespace tilmak;
using Bytes = std::vector<uint8_t>;

namespace {

// One project's uncoded chunks with the dictionary its run coded them by. MakeCorpus fills it once
// before anything is timed; the benchmarks then share it through const pointers, and those that
// need to change the nodes work on a copy.
struct Corpus {
    std::string name;
    huffnode dict[256];
    std::vector<Bytes> chunks;   // uncoded, one per chunk of the graphics file
    size_t bytes = 0;
};

// The project of bench/e2e.py for one adapter, grabbed and read back.
bool MakeCorpus(char letter, Corpus& c) {
    namespace fs = std::filesystem;
    const std::string dir = std::string(CORPUS_DIR) + "/" + letter;
    fs::remove_all(dir);
    fs::create_directories(dir);
    const std::string gen = std::string(DEMOGEN_EXE) + " --bulk " + dir + " " + letter + " 220 60 40 >&2";
    const std::string run = "cd " + dir + " && " + TILMAK_EXE + " -" + letter +
                            " -OFF -PICS=230 -NUM=16000 --no-window BULK.SCR </dev/null >run.log 2>&1";
    if (std::system(gen.c_str()) != 0 || std::system(run.c_str()) != 0) {
        std::fprintf(stderr, "bench_huffman: cannot make the %c project in %s\n", letter, dir.c_str());
        return false;
    }
    unpack::PackageFiles files;
    std::string error;
    if (!unpack::FindPackage(dir, letter, "BLK", files, error)) {
        std::fprintf(stderr, "bench_huffman: %s\n", error.c_str());
        return false;
    }
    const unpack::Package p = unpack::ReadPackage(files, false);
    if (!p.faults.empty()) {
        std::fprintf(stderr, "bench_huffman: %s: %s\n", p.faults[0].file.c_str(), p.faults[0].message.c_str());
        return false;
    }
    c.name = std::string(1, letter);
    std::memcpy(c.dict, p.dict, sizeof c.dict);
    for (const auto& ch : p.chunks) {
        if (!ch.decoded || ch.data.empty()) continue;
        c.chunks.push_back(ch.data);
        c.bytes += ch.data.size();
    }
    std::fprintf(stderr, "%c project: %zu chunks, %.1f MB of item data\n", letter, c.chunks.size(), c.bytes / 1e6);
    return true;
}

// The run's codes, traced from its dictionary.
void UseCodes(const Corpus& c) {
    // The codes are global state. The dictionary has to be in nodearray before TraceCodes runs,
    // and a benchmark on another corpus replaces it, so each one that codes comes through here
    // first.
    ResetHuffman();
    std::memcpy(nodearray, c.dict, sizeof nodearray);
    TraceCodes();
}

// Called after the timed loop, when iterations() is final. The counter is given the MB of one pass
// and the library multiplies it by the passes and divides by the time: 5,000,000 bytes over 100
// passes in 2 seconds shows 250.
void Rate(benchmark::State& state, size_t bytes) {
    state.SetBytesProcessed(int64_t(state.iterations() * bytes));
    state.counters["MB"] = benchmark::Counter(double(bytes) / 1e6, benchmark::Counter::kIsIterationInvariantRate);
}

// The coded form of a corpus. chunks[i] belongs to the corpus's chunks[i], and Decoder relies on
// that pairing to find the uncoded length.
struct Coded {
    std::vector<Bytes> chunks;
    size_t bytes = 0;
};

// Codes the corpus outside any timed loop, for Decoder's input and for Coder's ratio. It sets the
// global codes itself, so it may be called at any point.
Coded CodeAll(const Corpus& c) {
    UseCodes(c);
    Coded out;
    for (const Bytes& ch : c.chunks) {
        // The coder is told no output size, so the room has to be there beforehand: a chunk of
        // 1000 bytes gets 3008. The resize then cuts the buffer to the length the coder returned.
        Bytes b(ch.size() * 3 + 8);
        b.resize(HuffCompressHuge(ch.data(), uint32_t(ch.size()), b.data()));
        // Added before the move below, after which b can't be relied on to hold its contents.
        out.bytes += b.size();
        out.chunks.push_back(std::move(b));
    }
    return out;
}

void Coder(benchmark::State& state, const Corpus* c) {
    UseCodes(*c);
    // One work buffer for every chunk, as the output stage codes them.
    size_t largest = 0;
    for (const Bytes& ch : c->chunks) largest = std::max(largest, ch.size());
    Bytes out(largest * 3 + 8);
    for (auto _ : state) {
        // Each chunk overwrites the one before. DoNotOptimize keeps the returned length in use and
        // ClobberMemory the writes to out, so the compiler can't drop the work.
        for (const Bytes& ch : c->chunks)
            benchmark::DoNotOptimize(HuffCompressHuge(ch.data(), uint32_t(ch.size()), out.data()));
        benchmark::ClobberMemory();
    }
    // Coded size over uncoded size, from a second, untimed pass: 600 bytes for 1000 gives 0.6, so
    // lower is better.
    state.counters["ratio"] = double(CodeAll(*c).bytes) / double(c->bytes);
    Rate(state, c->bytes);
}

// Table decoder (walk = false) or the bit-by-bit reference walk.
void Decoder(benchmark::State& state, const Corpus* c, bool walk) {
    const Coded coded = CodeAll(*c);
    HuffDecoder table;
    MakeDecoder(c->dict, table);
    huffnode optimized[256];
    // The walk runs on optimized nodes, the table is built from the plain ones. The copy keeps the
    // corpus's dictionary as it was for the benchmarks that follow.
    std::memcpy(optimized, c->dict, sizeof optimized);
    OptimizeNodes(optimized);
    // Holds all chunks end to end, unlike Coder's single work buffer, so the last pass can be
    // checked as a whole after the timing.
    Bytes out(c->bytes);
    for (auto _ : state) {
        uint8_t* to = out.data();
        for (size_t i = 0; i < coded.chunks.size(); i++) {
            const Bytes& src = coded.chunks[i];
            const uint32_t len = uint32_t(c->chunks[i].size());
            // The position moves on by what the decoder returns, not by len, while the check below
            // expects each chunk at the sum of the uncoded sizes before it.
            to += walk ? HuffExpandSafe(src.data(), uint32_t(src.size()), to, len, optimized)
                       : HuffDecode(table, src.data(), uint32_t(src.size()), to, len);
        }
        benchmark::ClobberMemory();
    }
    // Comparing here keeps the check out of the measured time. With chunks of 100 and 50 bytes,
    // the second is compared at offset 100.
    size_t at = 0;
    for (const Bytes& ch : c->chunks) {
        if (std::memcmp(out.data() + at, ch.data(), ch.size()) != 0) state.SkipWithError("decoded data differs");
        at += ch.size();
    }
    Rate(state, c->bytes);
}

// Every chunk, one after the other: what a decode of them all gives.
Bytes Concatenated(const Corpus& c) {
    Bytes all;
    all.reserve(c.bytes);
    for (const Bytes& ch : c.chunks) all.insert(all.end(), ch.begin(), ch.end());
    return all;
}

void CountAll(benchmark::State& state, const Corpus* c) {
    for (auto _ : state) {
        // No result is read back here, so ClobberMemory is what makes writes to memory count as
        // used.
        for (const Bytes& ch : c->chunks) CountBytes(ch.data(), uint32_t(ch.size()));
        benchmark::ClobberMemory();
    }
    Rate(state, c->bytes);
}

// zlib: raw deflate streams (no header, no checksum) with the Huffman-only
// strategy, one per chunk, the stream reset between chunks.
std::vector<Bytes> ZlibDeflateAll(const Corpus& c, z_stream& z) {
    std::vector<Bytes> out;
    for (const Bytes& ch : c.chunks) {
        // For a stream already set up by deflateInit2, deflateBound gives the most that one
        // deflate call with Z_FINISH can need, so a single call is enough to end the stream.
        Bytes b(deflateBound(&z, uLong(ch.size())));
        deflateReset(&z);
        z.next_in = const_cast<Bytef*>(ch.data());
        z.avail_in = uInt(ch.size());
        z.next_out = b.data();
        z.avail_out = uInt(b.size());
        // Any failure gives up the streams made so far and returns an empty list, which
        // ZlibInflate notices by comparing the count with the corpus's.
        if (deflate(&z, Z_FINISH) != Z_STREAM_END) return {};
        // avail_out is the room left over: a buffer of 1000 with 300 left is cut to 700.
        b.resize(b.size() - z.avail_out);
        out.push_back(std::move(b));
    }
    return out;
}

void ZlibHuffmanOnly(benchmark::State& state, const Corpus* c) {
    z_stream z{};
    if (deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -15, 8, Z_HUFFMAN_ONLY) != Z_OK) {
        state.SkipWithError("deflateInit2 failed");
        return;
    }
    size_t largest = 0;
    for (const Bytes& ch : c->chunks) largest = std::max(largest, ch.size());
    // Room for the largest chunk serves the smaller ones too, so nothing is allocated inside the
    // timed loop.
    Bytes out(deflateBound(&z, uLong(largest)));
    for (auto _ : state) {
        for (const Bytes& ch : c->chunks) {
            deflateReset(&z);
            z.next_in = const_cast<Bytef*>(ch.data());
            z.avail_in = uInt(ch.size());
            z.next_out = out.data();
            z.avail_out = uInt(out.size());
            deflate(&z, Z_FINISH);
        }
        benchmark::ClobberMemory();
    }
    size_t coded = 0;
    // Needs the stream still open, so it comes before deflateEnd; each chunk starts with a reset,
    // so what the timed loop left in z doesn't matter.
    for (const Bytes& b : ZlibDeflateAll(*c, z)) coded += b.size();
    deflateEnd(&z);
    state.counters["ratio"] = double(coded) / double(c->bytes);
    Rate(state, c->bytes);
}

void ZlibInflate(benchmark::State& state, const Corpus* c) {
    z_stream d{};
    if (deflateInit2(&d, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -15, 8, Z_HUFFMAN_ONLY) != Z_OK) {
        state.SkipWithError("deflateInit2 failed");
        return;
    }
    const std::vector<Bytes> coded = ZlibDeflateAll(*c, d);
    deflateEnd(&d);
    z_stream z{};
    // The count is tested first, so a failed coding pass returns before an inflate state exists
    // that would have to be freed. The window bits match the coder's: negative for a raw stream
    // without header.
    if (coded.size() != c->chunks.size() || inflateInit2(&z, -15) != Z_OK) {
        state.SkipWithError("zlib failed");
        return;
    }
    Bytes out(c->bytes);
    for (auto _ : state) {
        Bytef* to = out.data();
        for (size_t i = 0; i < coded.size(); i++) {
            inflateReset(&z);
            z.next_in = const_cast<Bytef*>(coded[i].data());
            z.avail_in = uInt(coded[i].size());
            z.next_out = to;
            // Limited to this chunk's uncoded size. next_out then gives the place of the next
            // chunk, so the whole corpus fills out from start to end.
            z.avail_out = uInt(c->chunks[i].size());
            inflate(&z, Z_FINISH);
            to = z.next_out;
        }
        benchmark::ClobberMemory();
    }
    inflateEnd(&z);
    Rate(state, c->bytes);
}

// libdeflate's decompressor on the streams of ZlibInflate.
void LibdeflateInflate(benchmark::State& state, const Corpus* c) {
    z_stream d{};
    if (deflateInit2(&d, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -15, 8, Z_HUFFMAN_ONLY) != Z_OK) {
        state.SkipWithError("deflateInit2 failed");
        return;
    }
    const std::vector<Bytes> coded = ZlibDeflateAll(*c, d);
    deflateEnd(&d);
    libdeflate_decompressor* z = libdeflate_alloc_decompressor();
    if (coded.size() != c->chunks.size() || !z) {
        state.SkipWithError("zlib or libdeflate failed");
        if (z) libdeflate_free_decompressor(z);
        return;
    }
    Bytes out(c->bytes);
    bool failed = false;
    for (auto _ : state) {
        uint8_t* to = out.data();
        for (size_t i = 0; i < coded.size(); i++) {
            const size_t len = c->chunks[i].size();
            failed |= libdeflate_deflate_decompress(z, coded[i].data(), coded[i].size(), to, len, nullptr) !=
                      LIBDEFLATE_SUCCESS;
            to += len;
        }
        benchmark::ClobberMemory();
    }
    libdeflate_free_decompressor(z);
    if (failed || std::memcmp(out.data(), Concatenated(*c).data(), c->bytes) != 0)
        state.SkipWithError("decoded data differs");
    Rate(state, c->bytes);
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    static std::vector<Corpus> corpora(2);
    if (!MakeCorpus('V', corpora[0]) || !MakeCorpus('E', corpora[1])) return 1;
    for (const Corpus& c : corpora) {
        const Corpus* p = &c;
        const std::string n = "/" + c.name;
        benchmark::RegisterBenchmark(("Code/tilmak" + n).c_str(), Coder, p);
        benchmark::RegisterBenchmark(("Code/zlib-huffman-only" + n).c_str(), ZlibHuffmanOnly, p);
        benchmark::RegisterBenchmark(("Decode/tilmak-table" + n).c_str(), Decoder, p, false);
        benchmark::RegisterBenchmark(("Decode/tilmak-walk" + n).c_str(), Decoder, p, true);
        benchmark::RegisterBenchmark(("Decode/zlib-inflate" + n).c_str(), ZlibInflate, p);
        benchmark::RegisterBenchmark(("Decode/libdeflate" + n).c_str(), LibdeflateInflate, p);
        benchmark::RegisterBenchmark(("CountBytes" + n).c_str(), CountAll, p);
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

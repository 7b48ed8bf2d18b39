// Small inputs, where the cost is in setting up, not in the body: the
// 372-byte sample and 4.6 KB of text (2.6 KB coded), decoded with a reused
// decoder, against libdeflate and zstd decoding the same original bytes with
// reused contexts (when the build found them). The rate is in bytes of output.
#include <benchmark/benchmark.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "bench/ByteRate.h"
#include "bench/DecodeInputs.h"
#include "quorle/quorle.h"

#ifdef QUORLE_BENCH_LIBDEFLATE
#include <libdeflate.h>
#endif
#ifdef QUORLE_BENCH_ZSTD
#include <zstd.h>
#endif

using namespace quorle::detail;

namespace {

using Bytes = std::vector<uint8_t>;

// `original` is what each decoder must give back. `coded` is read by the quorle benchmark alone;
// the other two compress `original` themselves.
struct Input {
    std::string label;
    Bytes coded;
    Bytes original;
};

// Takes a buffer of the bound's size and cuts it to the count the decoder reports.
Bytes decoded(const Bytes& coded) {
    Bytes output(quorle_decode_bound(coded.data(), coded.size()));
    quorle_result result{};
    quorle_decode(output.data(), output.size(), coded.data(), coded.size(), &result);
    output.resize(result.written);
    return output;
}

// The two inputs are made in opposite directions: the sample exists only coded, so its original
// comes from decoding it, while the text is generated first and then encoded.
std::vector<Input> inputs() {
    std::ifstream in(std::string(QUORLE_SOURCE_DIR) + "/samples/sample.coded", std::ios::binary);
    // Stream buffer iterators take the bytes raw, where istream_iterator would skip whitespace;
    // the empty braces are the end iterator.
    const Bytes sample{std::istreambuf_iterator<char>(in), {}};
    const Bytes text = makeOriginal("text", 4600);
    return {{"sample", sample, decoded(sample)}, {"text", huffmanCoded(text, false), text}};
}

// Called after the timing loop, when the iteration count is final. The rate counts original bytes,
// so decoders with differently sized inputs can be compared.
void finish(benchmark::State& state, const Input& input) {
    setByteRate(state, state.iterations() * static_cast<int64_t>(input.original.size()));
    state.counters["input_bytes"] = static_cast<double>(input.coded.size());
}

// The decoder and the output buffer are made once, before the loop, so the timing covers decoding
// and not their allocation.
void quorleDecode(benchmark::State& state, const Input& input) {
    quorle_decoder* decoder = quorle_decoder_create();
    Bytes output(quorle_decode_bound(input.coded.data(), input.coded.size()));
    for (auto _ : state) {
        // Cleared in each round, so a count left from the round before cannot pass the check
        // below.
        quorle_result result{};
        quorle_decoder_decode(decoder, output.data(), output.size(), input.coded.data(),
                              input.coded.size(), &result);
        if (result.written != input.original.size()) {
            state.SkipWithError("decoded size differs from the original");
            break;
        }
        benchmark::DoNotOptimize(output.data());
    }
    // Reached after an error as well, since the loop is left by break and not by return.
    quorle_decoder_free(decoder);
    finish(state, input);
}

#ifdef QUORLE_BENCH_LIBDEFLATE
// Compresses the original at level 6 before the loop, so only decompression is timed, with one
// decompressor for all rounds.
void libdeflateDecode(benchmark::State& state, const Input& input) {
    libdeflate_compressor* compressor = libdeflate_alloc_compressor(6);
    Bytes compressed(libdeflate_deflate_compress_bound(compressor, input.original.size()));
    // The buffer starts at the worst-case size, which the call receives as its capacity, and then
    // shrinks to the bytes written.
    compressed.resize(libdeflate_deflate_compress(compressor, input.original.data(),
                                                  input.original.size(), compressed.data(),
                                                  compressed.size()));
    libdeflate_free_compressor(compressor);
    libdeflate_decompressor* decompressor = libdeflate_alloc_decompressor();
    Bytes output(input.original.size());
    for (auto _ : state) {
        size_t written = 0;
        // With a place for the written count, libdeflate also accepts output shorter than the
        // buffer, so success alone is not enough and the size is compared too.
        if (libdeflate_deflate_decompress(decompressor, compressed.data(), compressed.size(),
                                          output.data(), output.size(),
                                          &written) != LIBDEFLATE_SUCCESS ||
            written != output.size()) {
            state.SkipWithError("libdeflate failed");
            break;
        }
        benchmark::DoNotOptimize(output.data());
    }
    libdeflate_free_decompressor(decompressor);
    finish(state, input);
    // Replaces the count set by finish(), which is the size of quorle's coded file; it must
    // therefore come after that call.
    state.counters["input_bytes"] = static_cast<double>(compressed.size());
}
#endif

#ifdef QUORLE_BENCH_ZSTD
// The same course as for libdeflate, at level 3 and with one decompression context for all rounds.
void zstdDecode(benchmark::State& state, const Input& input) {
    Bytes compressed(ZSTD_compressBound(input.original.size()));
    compressed.resize(ZSTD_compress(compressed.data(), compressed.size(), input.original.data(),
                                    input.original.size(), 3));
    ZSTD_DCtx* context = ZSTD_createDCtx();
    Bytes output(input.original.size());
    for (auto _ : state) {
        const size_t written = ZSTD_decompressDCtx(context, output.data(), output.size(),
                                                   compressed.data(), compressed.size());
        // zstd returns errors in the same size_t, as values near its maximum, so this one
        // comparison catches both an error and a wrong size.
        if (written != output.size()) {
            state.SkipWithError("zstd failed");
            break;
        }
        benchmark::DoNotOptimize(output.data());
    }
    ZSTD_freeDCtx(context);
    finish(state, input);
    state.counters["input_bytes"] = static_cast<double>(compressed.size());
}
#endif

// The inputs live only as long as this loop, while the benchmarks run later from main;
// RegisterBenchmark stores its own copy of `input` with each one.
void registerAll() {
    for (const Input& input : inputs()) {
        benchmark::RegisterBenchmark(("small/quorle/" + input.label).c_str(), quorleDecode, input);
#ifdef QUORLE_BENCH_LIBDEFLATE
        benchmark::RegisterBenchmark(("small/libdeflate/" + input.label).c_str(), libdeflateDecode,
                                     input);
#endif
#ifdef QUORLE_BENCH_ZSTD
        benchmark::RegisterBenchmark(("small/zstd/" + input.label).c_str(), zstdDecode, input);
#endif
    }
}

}  // namespace

// Registering before Initialize works because the name filter from the command line is applied
// only in RunSpecifiedBenchmarks.
int main(int argc, char** argv) {
    registerAll();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

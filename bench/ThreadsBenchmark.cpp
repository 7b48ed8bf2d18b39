// Decoding through the C interface on 1, 2, 4 and 8 threads
// (quorle_decoder_set_threads), over the benchmark shapes: a whole buffer,
// memory to memory into one output buffer, and a stream, read from memory
// through a read function a window at a time and handed to a write function
// that keeps nothing. The rate is in bytes of output. The output buffer is
// touched once before the timing, so page faults are not counted.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "bench/ByteRate.h"
#include "bench/DecodeInputs.h"
#include "quorle/quorle.h"

using namespace quorle::detail;

namespace {

constexpr size_t INPUT_BYTES = 32 * 1024 * 1024;

void decodeOnThreads(benchmark::State& state, const std::vector<uint8_t>& coded, size_t bytes,
                     unsigned threads) {
    quorle_decoder* decoder = quorle_decoder_create();
    quorle_decoder_set_threads(decoder, threads);
    std::vector<uint8_t> output(bytes + 1, 1);
    for (auto _ : state) {
        quorle_result result{};
        const quorle_status status = quorle_decoder_decode(decoder, output.data(), output.size(),
                                                           coded.data(), coded.size(), &result);
        if (status != QUORLE_OK || result.written != bytes) {
            state.SkipWithError("decoded size differs from the original");
            break;
        }
        benchmark::DoNotOptimize(output.data());
    }
    quorle_decoder_free(decoder);
    setByteRate(state, state.iterations() * static_cast<int64_t>(bytes));
}

// The read function over the coded bytes, as a file read into the page
// cache gives them: up to 256 KiB a call.
struct MemoryReader {
    const std::vector<uint8_t>& coded;
    size_t position = 0;

    static ptrdiff_t read(void* context, void* buffer, size_t capacity) {
        auto& self = *static_cast<MemoryReader*>(context);
        const size_t count =
            std::min({capacity, size_t{256} * 1024, self.coded.size() - self.position});
        std::memcpy(buffer, self.coded.data() + self.position, count);
        self.position += count;
        return static_cast<ptrdiff_t>(count);
    }
};

int writeNowhere(void*, const void* bytes, size_t) {
    benchmark::DoNotOptimize(bytes);
    return 0;
}

void streamOnThreads(benchmark::State& state, const std::vector<uint8_t>& coded, size_t bytes,
                     unsigned threads) {
    quorle_decoder* decoder = quorle_decoder_create();
    quorle_decoder_set_threads(decoder, threads);
    for (auto _ : state) {
        MemoryReader reader{coded};
        quorle_result result{};
        const quorle_status status = quorle_decoder_decode_callbacks(
            decoder, MemoryReader::read, &reader, writeNowhere, nullptr, &result);
        if (status != QUORLE_OK || result.written != bytes) {
            state.SkipWithError("decoded size differs from the original");
            break;
        }
    }
    quorle_decoder_free(decoder);
    setByteRate(state, state.iterations() * static_cast<int64_t>(bytes));
}

using Decode = void (*)(benchmark::State&, const std::vector<uint8_t>&, size_t, unsigned);

void registerOne(const std::string& name, const std::string& shape, size_t bytes, unsigned threads,
                 Decode decode = decodeOnThreads) {
    auto coded =
        std::make_shared<std::vector<uint8_t>>(huffmanCoded(makeOriginal(shape, bytes), false));
    benchmark::RegisterBenchmark(name.c_str(),
                                 [coded, bytes, threads, decode](benchmark::State& state) {
                                     decode(state, *coded, bytes, threads);
                                 })
        ->Unit(benchmark::kMicrosecond)
        ->UseRealTime();
}

void registerAll() {
    for (const std::string& shape : inputShapes()) {
        for (const unsigned threads : {1u, 2u, 4u, 8u}) {
            registerOne("whole_buffer/" + shape + "/threads:" + std::to_string(threads), shape,
                        INPUT_BYTES, threads);
        }
    }
    for (const std::string& shape : inputShapes()) {
        for (const unsigned threads : {1u, 4u, 8u}) {
            registerOne("stream/" + shape + "/threads:" + std::to_string(threads), shape,
                        INPUT_BYTES, threads, streamOnThreads);
        }
    }
    // Where threads start to pay: text of a few hundred KiB (coded to a
    // little over half), on one thread and on four.
    for (const size_t kib : {384u, 512u, 768u, 1024u, 2048u}) {
        for (const unsigned threads : {1u, 4u}) {
            registerOne(
                "small_text/KiB:" + std::to_string(kib) + "/threads:" + std::to_string(threads),
                "text", kib * 1024, threads);
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    registerAll();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

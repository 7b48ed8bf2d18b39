// The encoder's speed in memory, both passes: counting and coding. Bytes per
// second count the input.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "InputGenerators.h"
#include "encode/EncodeStream.h"
#include "encode/TwoPassSource.h"

namespace {

constexpr size_t INPUT_SIZE = 32 * 1024 * 1024;

// Takes the coded bytes and keeps only their count.
class CountingSink final : public ByteSink {
  public:
    void write(const uint8_t* bytes, size_t count) override {
        benchmark::DoNotOptimize(bytes);
        written += count;
    }
    bool failed() const override { return false; }

    size_t written = 0;
};

void encodeInput(benchmark::State& state, const std::vector<uint8_t>& input, bool wide) {
    CountingSink sink;
    for (auto _ : state) {
        MemoryTwoPassSource source(input);
        const EncodeSummary summary = encodeStream(source, wide, sink);
        benchmark::DoNotOptimize(summary);
    }
    const auto inputBytes = static_cast<int64_t>(input.size()) * state.iterations();
    state.SetBytesProcessed(inputBytes);
    // Coded bytes per input byte.
    state.counters["ratio"] = static_cast<double>(sink.written) / static_cast<double>(inputBytes);
}

void BM_EncodeText(benchmark::State& state) {
    static const std::vector<uint8_t> input = textLikeBytes(INPUT_SIZE);
    encodeInput(state, input, false);
}

void BM_EncodeRandom(benchmark::State& state) {
    static const std::vector<uint8_t> input = randomBytes(INPUT_SIZE);
    encodeInput(state, input, false);
}

void BM_EncodeSkewed(benchmark::State& state) {
    static const std::vector<uint8_t> input = skewedBytes(INPUT_SIZE);
    encodeInput(state, input, false);
}

void BM_EncodeTextWide(benchmark::State& state) {
    static const std::vector<uint8_t> input = textLikeBytes(INPUT_SIZE);
    encodeInput(state, input, true);
}

}  // namespace

BENCHMARK(BM_EncodeText)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EncodeRandom)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EncodeSkewed)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EncodeTextWide)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();

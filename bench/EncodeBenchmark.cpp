// The encoder's speed in memory, both passes: counting and coding, over the
// input shapes of the decoding benchmark, on 1, 2, 4 and 8 threads. Bytes per
// second count the input.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "bench/ByteRate.h"
#include "bench/DecodeInputs.h"
#include "encode/EncodeStream.h"
#include "encode/TwoPassSource.h"

using namespace quorle::detail;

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

// The input of a shape, made the first time it is asked for, outside the timing.
const std::vector<uint8_t>& original(const std::string& shape) {
    static std::map<std::string, std::vector<uint8_t>> made;
    auto [place, isNew] = made.try_emplace(shape);
    if (isNew) {
        place->second = makeOriginal(shape, INPUT_SIZE);
    }
    return place->second;
}

void encodeShape(benchmark::State& state, const std::string& shape, bool wide, unsigned threads) {
    const std::vector<uint8_t>& input = original(shape);
    CountingSink sink;
    for (auto _ : state) {
        MemoryTwoPassSource source(input);
        const EncodeSummary summary = encodeStream(source, wide, sink, threads);
        benchmark::DoNotOptimize(summary);
    }
    const auto inputBytes = static_cast<int64_t>(input.size()) * state.iterations();
    setByteRate(state, inputBytes);
    // Coded bytes per input byte.
    state.counters["ratio"] = static_cast<double>(sink.written) / static_cast<double>(inputBytes);
}

// encode/SHAPE/threads:N for bytes, encode/SHAPE16/threads:N for 16-bit symbols.
void registerAll() {
    for (const bool wide : {false, true}) {
        for (const std::string& shape : inputShapes()) {
            for (const unsigned threads : {1u, 2u, 4u, 8u}) {
                const std::string name =
                    "encode/" + shape + (wide ? "16" : "") + "/threads:" + std::to_string(threads);
                benchmark::RegisterBenchmark(name.c_str(),
                                             [shape, wide, threads](benchmark::State& state) {
                                                 encodeShape(state, shape, wide, threads);
                                             })
                    ->Unit(benchmark::kMillisecond)
                    ->UseRealTime();
            }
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

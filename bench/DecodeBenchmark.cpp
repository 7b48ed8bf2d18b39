// The decoding kernel, memory to memory: a coded file in memory through
// BitInput, the header, the tree rebuild and the body, into an output
// buffer whose sink only counts. Table decoder and tree walk side by side,
// over labelled inputs made here; the rate is in bytes of output.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "bench/ByteRate.h"
#include "bench/DecodeInputs.h"
#include "decode/BitInput.h"
#include "decode/FileDecoder.h"
#include "decode/OutputBuffer.h"

using namespace quorle::detail;

namespace {

constexpr size_t INPUT_BYTES = 8 * 1024 * 1024;

class CountingSink final : public ByteSink {
  public:
    void write(const uint8_t*, size_t count) override { bytes += count; }
    bool failed() const override { return false; }

    size_t bytes = 0;
};

void decodeCoded(benchmark::State& state, const std::vector<uint8_t>& coded, size_t originalBytes,
                 BodyDecoder decoder) {
    for (auto _ : state) {
        CountingSink sink;
        {
            BitInput input(std::make_unique<MemorySource>(coded));
            OutputBuffer output(sink);
            decodeFile(input, output, decoder);
        }
        if (sink.bytes != originalBytes) {
            state.SkipWithError("decoded size differs from the original");
            break;
        }
    }
    setByteRate(state, state.iterations() * static_cast<int64_t>(originalBytes));
    state.counters["coded_ratio"] =
        static_cast<double>(coded.size()) / static_cast<double>(originalBytes);
}

void registerDecoders(const std::string& label, std::shared_ptr<std::vector<uint8_t>> coded) {
    for (auto [name, decoder] :
         {std::pair{"lanes", BodyDecoder::LANES}, std::pair{"table", BodyDecoder::TABLE},
          std::pair{"tree_walk", BodyDecoder::TREE_WALK}}) {
        benchmark::RegisterBenchmark(("decode/" + std::string(name) + "/" + label).c_str(),
                                     [coded, decoder](benchmark::State& state) {
                                         decodeCoded(state, *coded, INPUT_BYTES, decoder);
                                     })
            ->Unit(benchmark::kMillisecond);
    }
}

void registerAll() {
    for (bool wide : {false, true}) {
        for (const std::string& shape : inputShapes()) {
            // Kept for the whole run: the benchmarks read them when they run.
            registerDecoders(shape + (wide ? "16" : ""),
                             std::make_shared<std::vector<uint8_t>>(
                                 huffmanCoded(makeOriginal(shape, INPUT_BYTES), wide)));
        }
    }
    registerDecoders("flat", std::make_shared<std::vector<uint8_t>>(flatCoded(INPUT_BYTES)));
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    registerAll();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

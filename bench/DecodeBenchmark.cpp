// The decoding kernel, memory to memory: a coded file in memory through
// BitInput, the header, the tree rebuild and the body, into an output
// buffer whose sink only counts. Lanes (in each build of their kernel the
// processor runs), one lane and the tree walk side by side, over labelled
// inputs made here and over the coded files named on the command line
// (`decode_benchmark [benchmark options] [coded file...]`, labelled
// `file:NAME`); the rate is in bytes of output.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "bench/ByteRate.h"
#include "bench/DecodeInputs.h"
#include "decode/BitInput.h"
#include "decode/FileDecoder.h"
#include "decode/KernelBuild.h"
#include "decode/OutputBuffer.h"
#include "tree/BuildTree.h"

using namespace quorle::detail;

namespace {

constexpr size_t INPUT_BYTES = 8 * 1024 * 1024;

class CountingSink final : public ByteSink {
  public:
    void write(const uint8_t*, size_t count) override { bytes += count; }
    bool failed() const override { return false; }

    size_t bytes = 0;
};

// A way to decode the body: the decoder, and for lanes the kernel's build.
struct Decoding {
    const char* name;
    BodyDecoder decoder;
    KernelBuild kernel = processorKernelBuild();
};

// Every decoding the processor runs: the lanes in its own build of their
// kernel, and in the portable one where that is another.
std::vector<Decoding> decodings() {
    std::vector<Decoding> all{{"lanes", BodyDecoder::LANES}};
    if (processorKernelBuild() != KernelBuild::PORTABLE) {
        all.push_back({"lanes_portable", BodyDecoder::LANES, KernelBuild::PORTABLE});
    }
    all.push_back({"table", BodyDecoder::TABLE});
    all.push_back({"tree_walk", BodyDecoder::TREE_WALK});
    return all;
}

// decodeFile, with the lanes on the kernel build `how` names.
size_t decodeOnce(const std::vector<uint8_t>& coded, const Decoding& how) {
    CountingSink sink;
    {
        BitInput input(std::make_unique<MemorySource>(coded));
        OutputBuffer output(sink);
        if (how.decoder != BodyDecoder::LANES) {
            decodeFile(input, output, how.decoder);
        } else {
            CodedHeader header = readHeader(input);
            int32_t index = 0;
            const std::unique_ptr<CodeNode> root = buildTree(index, header.leaves, 0);
            LaneLayout lanes;
            lanes.kernel = how.kernel;
            decodeByTable(input, root.get(), header, output, lanes);
        }
    }
    return sink.bytes;
}

void decodeCoded(benchmark::State& state, const std::vector<uint8_t>& coded, size_t originalBytes,
                 const Decoding& how) {
    for (auto _ : state) {
        if (decodeOnce(coded, how) != originalBytes) {
            state.SkipWithError("decoded size differs from the original");
            break;
        }
    }
    setByteRate(state, state.iterations() * static_cast<int64_t>(originalBytes));
    state.counters["coded_ratio"] =
        static_cast<double>(coded.size()) / static_cast<double>(originalBytes);
}

void registerDecoders(const std::string& label, std::shared_ptr<std::vector<uint8_t>> coded,
                      size_t originalBytes) {
    for (const Decoding& how : decodings()) {
        benchmark::RegisterBenchmark(("decode/" + std::string(how.name) + "/" + label).c_str(),
                                     [coded, originalBytes, how](benchmark::State& state) {
                                         decodeCoded(state, *coded, originalBytes, how);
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
                                 huffmanCoded(makeOriginal(shape, INPUT_BYTES), wide)),
                             INPUT_BYTES);
        }
    }
    registerDecoders("flat", std::make_shared<std::vector<uint8_t>>(flatCoded(INPUT_BYTES)),
                     INPUT_BYTES);
}

// A coded file named on the command line; false if it cannot be read or decoded.
bool registerFile(const char* path) {
    std::ifstream in(path, std::ios::binary);
    auto coded = std::make_shared<std::vector<uint8_t>>(std::istreambuf_iterator<char>(in),
                                                        std::istreambuf_iterator<char>());
    if (!in.eof() && in.fail()) {
        return false;
    }
    size_t originalBytes = 0;
    try {
        originalBytes = decodeOnce(*coded, {"table", BodyDecoder::TABLE});
    } catch (...) {
        return false;
    }
    registerDecoders("file:" + std::filesystem::path(path).filename().string(), coded,
                     originalBytes);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    registerAll();
    for (int i = 1; i < argc; ++i) {
        if (!registerFile(argv[i])) {
            std::fprintf(stderr, "decode_benchmark: cannot decode %s\n", argv[i]);
            return 1;
        }
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

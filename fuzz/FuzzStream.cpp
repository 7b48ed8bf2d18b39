// Drives the streaming decoder with its input and output cut at points taken
// from the fuzz input: the first two bytes seed the sizes of the input pieces
// and of the output room, the rest is the coded file. The bytes, the error and
// the input taken must be those of the whole-buffer decode and of the tree
// walk; any difference, crash or sanitizer report is a bug. (The same on
// threads is fuzz_threads'.)
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <vector>

#include "CutStream.h"
#include "DecodeOutcome.h"
#include "quorle/quorle.h"

using namespace quorle::fuzz;

namespace {

Outcome wholeBuffer(quorle_decoder* decoder, std::span<const uint8_t> coded) {
    std::vector<uint8_t> output(quorle_decode_bound(coded.data(), coded.size()));
    quorle_result result{};
    if (quorle_decoder_decode(decoder, output.data(), output.size(), coded.data(), coded.size(),
                              &result) >= QUORLE_NEED_OUTPUT &&
        result.error == QUORLE_ERROR_NONE) {
        std::fprintf(stderr, "whole buffer: no room in the bound, or no error\n");
        std::abort();
    }
    output.resize(result.written);
    return {output, result.error, result.consumed};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) {
        return 0;
    }
    const std::span<const uint8_t> coded(data + 2, size - 2);
    quorle_decoder* const decoder = keptDecoder(coded);
    if (decoder == nullptr) {
        return 0;
    }
    const Outcome reference = treeWalk(coded);
    expectSame("whole buffer", wholeBuffer(decoder, coded), reference);
    expectSame("streaming", decodeCut(decoder, coded, data[0], data[1]), reference);
    return 0;
}

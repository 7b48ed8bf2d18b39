// Drives the streaming decoder with its input and output cut at points taken
// from the fuzz input: the first two bytes seed the sizes of the input pieces
// and of the output room, the rest is the coded file. The bytes, the error and
// the input taken must be those of the whole-buffer decode and of the tree
// walk; any difference, crash or sanitizer report is a bug. (The same on
// threads is fuzz_threads'.)
#include <cstdint>
#include <span>

#include "CutStream.h"
#include "DecodeOutcome.h"
#include "quorle/quorle.h"

using namespace quorle::fuzz;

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
    expectSame("whole buffer", decodeWhole(decoder, coded), reference);
    expectSame("streaming", decodeCut(decoder, coded, data[0], data[1]), reference);
    return 0;
}

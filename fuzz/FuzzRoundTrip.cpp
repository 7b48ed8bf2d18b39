// Codes arbitrary bytes with quorle_encode, as bytes and as 16-bit symbols,
// and decodes each coded file back with the decoder: the bytes must come back
// whole, within the encoder's bound. Some inputs are coded on threads as
// well, in chunks of a few symbols so that they cross many chunks: that file
// must be the one-thread file, bit for bit. Any difference, crash or
// sanitizer report is a bug.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <vector>

#include "DecodeOutcome.h"
#include "encode/EncodeStream.h"
#include "encode/TwoPassSource.h"
#include "io/ByteSink.h"
#include "quorle/quorle.h"

using namespace quorle::detail;

namespace {

// One input in this many is coded on threads too, in one of the two widths:
// starting the threads of both passes costs far more than coding a
// fuzz-sized input.
constexpr uint8_t ON_THREADS_ONE_IN = 16;

[[noreturn]] void fail(const char* what, int wide) {
    std::fprintf(stderr, "round trip (%s): %s\n", wide ? "wide" : "narrow", what);
    std::abort();
}

std::vector<uint8_t> encoded(std::span<const uint8_t> input, int wide) {
    const size_t bound = quorle_encode_bound(input.size(), wide);
    std::vector<uint8_t> coded(bound);
    size_t written = 0;
    if (quorle_encode(coded.data(), coded.size(), input.data(), input.size(), wide, &written) !=
        QUORLE_OK) {
        fail("the encoder failed within its bound", wide);
    }
    if (written > bound || (written == 0) != input.empty()) {
        fail("the coded size is wrong", wide);
    }
    coded.resize(written);
    return coded;
}

void decodesBack(std::span<const uint8_t> coded, std::span<const uint8_t> input, int wide) {
    quorle_decoder* const decoder = quorle::fuzz::keptDecoder(coded);
    if (decoder == nullptr) {
        return;
    }
    const quorle::fuzz::Outcome decoded = quorle::fuzz::decodeWhole(decoder, coded);
    if (decoded.error != QUORLE_ERROR_NONE) {
        fail("the coded file does not decode", wide);
    }
    if (!std::equal(decoded.output.begin(), decoded.output.end(), input.begin(), input.end())) {
        fail("the bytes decoded differ from the input", wide);
    }
}

// The first bytes choose the threads (2 to 4), the chunks (1 to 16 of
// them: handing a chunk on costs more than coding it), the slots (0: the
// encoder's own count) and the width coded on threads.
void sameOnThreads(std::span<const uint8_t> input, int wide, const std::vector<uint8_t>& alone) {
    MemoryTwoPassSource source(input);
    VectorSink sink;
    const size_t symbols = wide ? input.size() / 2 : input.size();
    const size_t chunks = 1 + input[1] % 16u;
    const EncodeChunking chunking{std::max<size_t>(1, symbols / chunks), input[2] % 4u};
    encodeStream(source, wide != 0, sink, 2 + input[1] / 16 % 3u, chunking);
    if (sink.data != alone) {
        fail("the file coded on threads differs", wide);
    }
}

void roundTrip(std::span<const uint8_t> input, int wide) {
    const std::vector<uint8_t> coded = encoded(input, wide);
    decodesBack(coded, input, wide);
    if (input.size() >= 3 && input[0] % ON_THREADS_ONE_IN == 0 && input[2] / 4 % 2 == wide) {
        sameOnThreads(input, wide, coded);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::span<const uint8_t> input(data, size);
    roundTrip(input, 0);
    roundTrip(input, 1);
    return 0;
}

// Codes arbitrary bytes with quorle_encode, as bytes and as 16-bit symbols,
// and decodes each coded file back with the decoder: the bytes must come back
// whole, within the encoder's bound. Any difference, crash or sanitizer
// report is a bug. Coding on threads is fuzz_threads' (starting threads costs
// far more than coding a fuzz-sized input).
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <vector>

#include "DecodeOutcome.h"
#include "quorle/quorle.h"

namespace {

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

void roundTrip(std::span<const uint8_t> input, int wide) {
    const std::vector<uint8_t> coded = encoded(input, wide);
    decodesBack(coded, input, wide);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::span<const uint8_t> input(data, size);
    roundTrip(input, 0);
    roundTrip(input, 1);
    return 0;
}

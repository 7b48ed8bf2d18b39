// Codes arbitrary bytes with quorle_encode, as bytes and as 16-bit symbols,
// and decodes each coded file back with the decoder: the bytes must come back
// whole, within the encoder's bound. Any difference, crash or sanitizer
// report is a bug.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <span>
#include <vector>

#include "DecodeOutcome.h"
#include "decode/BitInput.h"
#include "decode/CodedHeader.h"
#include "decode/FileDecoder.h"
#include "decode/OutputBuffer.h"
#include "quorle/quorle.h"
#include "tree/BuildTree.h"

using namespace quorle::detail;

namespace {

[[noreturn]] void fail(const char* what, int wide) {
    std::fprintf(stderr, "round trip (%s): %s\n", wide ? "wide" : "narrow", what);
    std::abort();
}

void roundTrip(std::span<const uint8_t> input, int wide) {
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

    CodedHeader& header = quorle::fuzz::keptHeader(coded);
    const quorle::fuzz::Outcome decoded =
        quorle::fuzz::decodeInMemory(coded, [&header](BitInput& coding, OutputBuffer& output) {
            // As decodeFile decodes, the header's storage kept.
            readHeader(coding, header);
            int32_t index = 0;
            const std::unique_ptr<CodeNode> root = buildTree(index, header.leaves, 0);
            decodeByTable(coding, root.get(), header, output, LaneLayout{});
        });
    if (decoded.error != QUORLE_ERROR_NONE) {
        fail("the coded file does not decode", wide);
    }
    if (!std::equal(decoded.output.begin(), decoded.output.end(), input.begin(), input.end())) {
        fail("the bytes decoded differ from the input", wide);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::span<const uint8_t> input(data, size);
    roundTrip(input, 0);
    roundTrip(input, 1);
    return 0;
}

// Drives the streaming decoder with its input and output cut at points taken
// from the fuzz input: the first two bytes seed the sizes of the input chunks
// and of the output room, the rest is the coded file. The bytes, the error and
// the input taken must be those of the whole-buffer decode and of the tree
// walk, on one thread and on several; any difference, crash or sanitizer
// report is a bug.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "capi/DecoderTestHooks.h"
#include "decode/BitInput.h"
#include "decode/FileDecoder.h"
#include "decode/OutputBuffer.h"
#include "decode/ParallelDecode.h"
#include "format/DecodeError.h"
#include "quorle/quorle.h"

using namespace quorle::detail;

namespace {

struct Outcome {
    std::vector<uint8_t> output;
    int error = QUORLE_ERROR_NONE;
    size_t consumed = 0;

    bool operator==(const Outcome&) const = default;
};

Outcome treeWalk(const uint8_t* data, size_t size) {
    Outcome outcome;
    VectorSink sink;
    BitInput input(std::make_unique<MemorySource>(std::span(data, size)));
    {
        OutputBuffer output(sink);
        try {
            if (!input.isEmpty()) {
                decodeFile(input, output, BodyDecoder::TREE_WALK);
            }
        } catch (const DecodeError& error) {
            outcome.error = error.code;
        }
    }
    outcome.output = std::move(sink.data);
    // A fuzz input fits the block: it is read whole at once.
    outcome.consumed = outcome.error == QUORLE_ERROR_INPUT_EXHAUSTED
                           ? size
                           : static_cast<size_t>((input.bitCursor() + 7) / 8);
    return outcome;
}

Outcome wholeBuffer(const uint8_t* data, size_t size) {
    std::vector<uint8_t> output(quorle_decode_bound(data, size));
    quorle_result result{};
    if (quorle_decode(output.data(), output.size(), data, size, &result) >= QUORLE_NEED_OUTPUT &&
        result.error == QUORLE_ERROR_NONE) {
        std::fprintf(stderr, "whole buffer: no room in the bound, or no error\n");
        std::abort();
    }
    output.resize(result.written);
    return {output, result.error, result.consumed};
}

// Sizes from 1 up to about 2^(seed % 13), drawn by a small generator.
class Sizes {
  public:
    explicit Sizes(uint8_t seed) : state(seed * 2654435761u + 1), limit(size_t{1} << (seed % 13)) {}
    size_t next() {
        state = state * 1103515245u + 12345u;
        return 1 + (state >> 8) % limit;
    }

  private:
    uint32_t state;
    size_t limit;
};

Outcome streaming(quorle_decoder* decoder, const uint8_t* data, size_t size, uint8_t inSeed,
                  uint8_t outSeed) {
    Sizes chunks(inSeed);
    Sizes rooms(outSeed);
    Outcome outcome;
    std::vector<uint8_t> space;
    quorle_in_buffer in{data, std::min(size, chunks.next()), 0};
    for (;;) {
        space.resize(rooms.next());
        quorle_out_buffer out{space.data(), space.size(), 0};
        const int last = in.size == size;
        const quorle_status status = quorle_decoder_run(decoder, &out, &in, last);
        outcome.output.insert(outcome.output.end(), space.begin(),
                              space.begin() + static_cast<long>(out.pos));
        if (status == QUORLE_OK || status == QUORLE_ERROR) {
            break;
        }
        const bool stuck = status == QUORLE_NEED_OUTPUT
                               ? out.pos != out.size
                               : status != QUORLE_NEED_INPUT || in.pos != in.size || last;
        if (stuck) {
            std::fprintf(stderr, "streaming: status %d with room or input left\n", status);
            std::abort();
        }
        if (status == QUORLE_NEED_INPUT) {
            in.size = std::min(size, in.size + chunks.next());
        }
    }
    outcome.error = quorle_decoder_error(decoder);
    outcome.consumed = in.pos;
    return outcome;
}

void expectSame(const Outcome& got, const Outcome& reference, const char* what) {
    if (!(got == reference)) {
        std::fprintf(stderr,
                     "%s and tree walk differ: %zu/%d/%zu and %zu/%d/%zu"
                     " (bytes/error/consumed)\n",
                     what, got.output.size(), got.error, got.consumed, reference.output.size(),
                     reference.error, reference.consumed);
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) {
        return 0;
    }
    const uint8_t* coded = data + 2;
    const size_t codedSize = size - 2;
    const Outcome reference = treeWalk(coded, codedSize);
    expectSame(wholeBuffer(coded, codedSize), reference, "whole buffer");
    quorle_decoder* decoder = quorle_decoder_create();
    if (decoder == nullptr) {
        return 0;
    }
    expectSame(streaming(decoder, coded, codedSize, data[0], data[1]), reference, "streaming");
#ifdef QUORLE_TEST_HOOKS
    // Again on threads, in chunks and windows of a few dozen bytes.
    ChunkLayout layout;
    layout.chunkBits = 97 + data[0] % 200;
    layout.markCount = 8;
    layout.slotCount = 1 + data[1] % 4;
    layout.windowBytes = 32 + data[1] % 100;
    setTestChunkLayout(decoder, &layout);
    quorle_decoder_reset(decoder);
    quorle_decoder_set_threads(decoder, 2 + data[0] % 3);
    expectSame(streaming(decoder, coded, codedSize, data[0], data[1]), reference,
               "streaming on threads");
    setTestChunkLayout(decoder, nullptr);
#endif
    quorle_decoder_free(decoder);
    return 0;
}

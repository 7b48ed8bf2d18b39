// Decodes arbitrary bytes through the C interface on 2 to 4 threads, in
// chunks, windows and slots of a few dozen bytes so that fuzz-sized bodies
// cross many chunks and reuse the slots: a whole buffer, a stream read
// through a function 97 bytes at a time, and pushed input cut as fuzz_stream
// cuts it. The first two bytes seed the layout and the cuts, the rest is the
// coded file. Each must write the tree walk's bytes and stop with its error,
// taking the same input. One input in four is also coded on 2 to 4 threads,
// in chunks of a few symbols (starting the encoder's threads costs more than
// the rest of an input's work): that file must be the one-thread file, bit
// for bit. Any difference, crash or sanitizer report is a bug.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <vector>

#include "CutStream.h"
#include "DecodeOutcome.h"
#include "capi/DecoderTestHooks.h"
#include "encode/EncodeStream.h"
#include "encode/TwoPassSource.h"
#include "io/ByteSink.h"
#include "quorle/quorle.h"
#include "support/ByteCallbacks.h"

using namespace quorle::fuzz;
using quorle::detail::ByteReader;
using quorle::detail::ByteWriter;
using quorle::detail::EncodeChunking;

namespace {

// Windows a body read through a function, or pushed, spans, about, at most.
constexpr size_t MOST_WINDOWS = 4;

// The input taken is not compared: the read function is asked for more than
// the body needs.
Outcome readThrough(quorle_decoder* decoder, std::span<const uint8_t> coded, size_t consumed) {
    ByteReader reader{coded, 97};
    ByteWriter writer;
    quorle_result result{};
    quorle_decoder_decode_callbacks(decoder, ByteReader::read, &reader, ByteWriter::write, &writer,
                                    &result);
    return {std::move(writer.bytes), result.error, consumed};
}

std::vector<uint8_t> coded(std::span<const uint8_t> input, bool wide, unsigned threads,
                           const EncodeChunking& chunking) {
    quorle::detail::MemoryTwoPassSource source(input);
    quorle::detail::VectorSink sink;
    quorle::detail::encodeStream(source, wide, sink, threads, chunking);
    return std::move(sink.data);
}

// The seeds choose the width, the threads, the chunks (1 to 16 of them:
// handing a chunk on costs more than coding it) and the slots (0: the
// encoder's own count).
void sameCodedOnThreads(std::span<const uint8_t> input, uint8_t seed0, uint8_t seed1) {
    const bool wide = seed0 / 4 % 2 != 0;
    const size_t symbols = wide ? input.size() / 2 : input.size();
    const size_t chunks = 1 + seed1 % 16u;
    const EncodeChunking chunking{std::max<size_t>(1, symbols / chunks), seed0 / 8 % 4u};
    if (coded(input, wide, 2 + seed1 / 16 % 3u, chunking) != coded(input, wide, 1, {})) {
        std::fprintf(stderr, "threads (%s): the file coded on threads differs\n",
                     wide ? "wide" : "narrow");
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) {
        return 0;
    }
    const std::span<const uint8_t> coded(data + 2, size - 2);
    if (data[1] / 64 == 3) {
        sameCodedOnThreads({data, size}, data[0], data[1]);
    }
    const Outcome reference = treeWalk(coded);
    quorle_decoder* const decoder = keptDecoder(coded);
    if (decoder == nullptr) {
        return 0;
    }
    quorle_decoder_set_threads(decoder, 2 + data[0] % 3u);
#ifdef QUORLE_TEST_HOOKS
    quorle::detail::ChunkLayout layout;
    layout.chunkBits = 97 + (data[0] | unsigned{data[1]} << 8) % 419;
    layout.markCount = 8;
    layout.slotCount = 1 + data[1] % 4u;
    // The threads are started for each window: more than a few windows an
    // input would take longer to start than to decode.
    layout.windowBytes = std::max<size_t>(32 + data[1] % 300u, coded.size() / MOST_WINDOWS);
    quorle::detail::setTestChunkLayout(decoder, &layout);
#endif
    expectSame("threads", decodeWhole(decoder, coded), reference);
    expectSame("threads on a stream", readThrough(decoder, coded, reference.consumed), reference);
    expectSame("streaming on threads", decodeCut(decoder, coded, data[0], data[1]), reference);
#ifdef QUORLE_TEST_HOOKS
    quorle::detail::setTestChunkLayout(decoder, nullptr);
#endif
    return 0;
}

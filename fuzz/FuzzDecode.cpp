// Decodes arbitrary bytes in memory with the plain tree walk, the reference,
// and again in one lane, in lanes and, through the C interface, on threads (a
// whole buffer, and a stream read a window at a time). All must write the
// same bytes and stop with the same error; any difference, crash or sanitizer
// report is a bug.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "capi/DecoderTestHooks.h"
#include "decode/BitInput.h"
#include "decode/CodedHeader.h"
#include "decode/FileDecoder.h"
#include "decode/OutputBuffer.h"
#include "decode/ParallelDecode.h"
#include "decode/TableDecoder.h"
#include "format/DecodeError.h"
#include "quorle/quorle.h"
#include "tree/BuildTree.h"

using namespace quorle::detail;

namespace {

struct Outcome {
    std::vector<uint8_t> output;
    std::optional<int32_t> error;  // the decode error's code; empty on success

    bool operator==(const Outcome&) const = default;
};

using Decoder = void (*)(BitInput&, OutputBuffer&);

// The decoding as it stands before any speed-up: header, rebuild, one bit per step.
void decodeByReference(BitInput& input, OutputBuffer& output) {
    const CodedHeader header = readHeader(input);
    int32_t index = 0;
    const std::unique_ptr<CodeNode> root = buildTree(index, header.leaves, 0);
    decodeByTreeWalk(input, root.get(), header, output);
}

void decodeByTables(BitInput& input, OutputBuffer& output) {
    decodeFile(input, output, BodyDecoder::TABLE);
}

// Lanes on windows small enough for fuzz-sized bodies: the program's own
// layout leaves anything under 16 KiB to one lane.
void decodeInSmallLanes(BitInput& input, OutputBuffer& output) {
    const CodedHeader header = readHeader(input);
    int32_t index = 0;
    const std::unique_ptr<CodeNode> root = buildTree(index, header.leaves, 0);
    decodeByTable(input, root.get(), header, output,
                  LaneLayout{.windowBytes = 256, .minWindowBytes = 32, .markCount = 8});
}

// A small output buffer, so that decoded runs cross many flushes.
constexpr size_t OUTPUT_CAPACITY = 512;

Outcome run(Decoder decode, std::span<const uint8_t> bytes) {
    Outcome outcome;
    VectorSink sink;
    {
        BitInput input(std::make_unique<MemorySource>(bytes));
        OutputBuffer output(sink, OUTPUT_CAPACITY);
        try {
            if (!input.isEmpty()) {  // the program decodes nothing for an empty input
                decode(input, output);
            }
        } catch (const DecodeError& error) {
            outcome.error = error.code;
        }
    }
    outcome.output = std::move(sink.data);
    return outcome;
}

#ifdef QUORLE_TEST_HOOKS
struct Stream {
    std::span<const uint8_t> bytes;
    size_t at = 0;
    std::vector<uint8_t> output;
};

ptrdiff_t readSome(void* context, void* into, size_t capacity) {
    auto* stream = static_cast<Stream*>(context);
    const size_t count = std::min({capacity, size_t{97}, stream->bytes.size() - stream->at});
    std::memcpy(into, stream->bytes.data() + stream->at, count);
    stream->at += count;
    return static_cast<ptrdiff_t>(count);
}

int writeAll(void* context, const void* bytes, size_t count) {
    auto* stream = static_cast<Stream*>(context);
    const auto* from = static_cast<const uint8_t*>(bytes);
    stream->output.insert(stream->output.end(), from, from + count);
    return 0;
}

// Chunks of a few dozen bytes and few slots, so that fuzz-sized bodies cross
// many chunks and reuse the slots; the thread count and chunk size follow
// from the input's size.
Outcome runOnThreads(std::span<const uint8_t> bytes, bool stream) {
    ChunkLayout layout;
    layout.chunkBits = 101 + bytes.size() % 419;
    layout.markCount = 8;
    layout.slotCount = 1 + bytes.size() % 4;
    layout.windowBytes = 64 + bytes.size() % 300;
    quorle_decoder* decoder = quorle_decoder_create();
    setTestChunkLayout(decoder, &layout);
    quorle_decoder_set_threads(decoder, 2 + static_cast<unsigned>(bytes.size() % 3));
    Stream io{bytes, 0, {}};
    quorle_result result{};
    if (stream) {
        quorle_decoder_decode_callbacks(decoder, readSome, &io, writeAll, &io, &result);
    } else {
        io.output.resize(quorle_decode_bound(bytes.data(), bytes.size()));
        quorle_decoder_decode(decoder, io.output.data(), io.output.size(), bytes.data(),
                              bytes.size(), &result);
        io.output.resize(result.written);
    }
    quorle_decoder_free(decoder);
    Outcome outcome{std::move(io.output), std::nullopt};
    if (result.error != QUORLE_ERROR_NONE) {
        outcome.error = result.error;
    }
    return outcome;
}
#endif

void expectSame(const char* name, const Outcome& decoded, const Outcome& reference) {
    if (!(decoded == reference)) {
        std::fprintf(stderr, "%s and tree walk differ: %zu/%d and %zu/%d (bytes/error)\n", name,
                     decoded.output.size(), decoded.error.value_or(-1), reference.output.size(),
                     reference.error.value_or(-1));
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::span<const uint8_t> bytes(data, size);
    const Outcome reference = run(decodeByReference, bytes);
    struct Candidate {
        const char* name;
        Decoder decode;
    };
    for (const Candidate candidate :
         {Candidate{"one lane", decodeByTables}, Candidate{"lanes", decodeInSmallLanes}}) {
        expectSame(candidate.name, run(candidate.decode, bytes), reference);
    }
#ifdef QUORLE_TEST_HOOKS
    expectSame("threads", runOnThreads(bytes, false), reference);
    expectSame("threads on a stream", runOnThreads(bytes, true), reference);
#endif
    return 0;
}

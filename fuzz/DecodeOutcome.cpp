/*
 * Decodes one fuzz input and gathers the bytes, error code and consumed input into an Outcome that
 * can be compared. `treeWalk` produces the reference through `decodeInMemory`, `decodeWhole` goes
 * through a quorle_decoder, and `expectSame` aborts when two outcomes differ. Headers, decoders
 * and the output room are statics carried from one input to the next, so they are shared by all
 * callers.
 */
#include "DecodeOutcome.h"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "decode/BitInput.h"
#include "decode/CodedHeader.h"
#include "decode/FileDecoder.h"
#include "decode/OutputBuffer.h"
#include "format/DecodeError.h"
#include "io/ByteSink.h"
#include "io/ByteSource.h"
#include "tree/BuildTree.h"

namespace quorle::fuzz {

using namespace quorle::detail;

Outcome decodeInMemory(std::span<const uint8_t> coded, const MemoryDecoder& decode,
                       size_t outputCapacity) {
    Outcome outcome;
    VectorSink sink;
    BitInput input(std::make_unique<MemorySource>(coded));
    {
        // The inner scope destroys `output` before `sink.data` is moved out, after a DecodeError
        // too.
        OutputBuffer output(sink, outputCapacity);
        try {
            if (!input.isEmpty()) {  // the program decodes nothing for an empty input
                decode(input, output);
            }
        } catch (const DecodeError& error) {
            outcome.error = error.code;
        }
    }
    // The consumed count below rounds the bit cursor up to whole bytes: 17 bits read give (17 + 7)
    // / 8 = 3.
    outcome.output = std::move(sink.data);
    // A fuzz input fits the block: it is read whole at once.
    outcome.consumed = outcome.error == INPUT_EXHAUSTED
                           ? coded.size()
                           : static_cast<size_t>((input.bitCursor() + 7) / 8);
    return outcome;
}

namespace {

bool wideSymbols(std::span<const uint8_t> coded) {
    return !coded.empty() && (coded[0] & WIDE_SYMBOLS);
}

}  // namespace

CodedHeader& keptHeader(std::span<const uint8_t> coded) {
    // The caller gets a reference to the kept object, so the next input of the same width
    // overwrites what it holds.
    static CodedHeader narrow;
    static CodedHeader wide;
    return wideSymbols(coded) ? wide : narrow;
}

quorle_decoder* keptDecoder(std::span<const uint8_t> coded) {
    static quorle_decoder* const narrow = quorle_decoder_create();
    static quorle_decoder* const wide = quorle_decoder_create();
    return wideSymbols(coded) ? wide : narrow;
}

std::unique_ptr<CodeNode> readTree(BitInput& input, CodedHeader& header, int32_t& leafCount) {
    readHeader(input, header);
    leafCount = 0;
    return buildTree(leafCount, header.leaves, 0);
}

Outcome decodeWhole(quorle_decoder* decoder, std::span<const uint8_t> coded) {
    // Kept from one input to the next: the bound is many times the input,
    // too large to clear for each.
    static std::vector<uint8_t> room;
    // Bytes of an earlier input may remain in `room`; only the first `result.written` are copied
    // into the outcome.
    room.resize(quorle_decode_bound(coded.data(), coded.size()));
    quorle_result result{};
    // A status from QUORLE_NEED_OUTPUT up is accepted only with an error code, which then becomes
    // part of the outcome.
    if (quorle_decoder_decode(decoder, room.data(), room.size(), coded.data(), coded.size(),
                              &result) >= QUORLE_NEED_OUTPUT &&
        result.error == QUORLE_ERROR_NONE) {
        std::fprintf(stderr, "whole buffer: no room in the bound, or no error\n");
        std::abort();
    }
    const auto written = static_cast<long>(result.written);
    return {{room.begin(), room.begin() + written}, result.error, result.consumed};
}

Outcome treeWalk(std::span<const uint8_t> coded) {
    CodedHeader& header = keptHeader(coded);
    return decodeInMemory(coded, [&header](BitInput& input, OutputBuffer& output) {
        int32_t leafCount = 0;
        const std::unique_ptr<CodeNode> root = readTree(input, header, leafCount);
        decodeByTreeWalk(input, root.get(), header, output);
    });
}

void expectSame(const char* what, const Outcome& got, const Outcome& reference) {
    if (!(got == reference)) {
        // Three equal pairs of numbers here mean that the decoded bytes themselves differ.
        std::fprintf(stderr,
                     "%s and tree walk differ: %zu/%d/%zu and %zu/%d/%zu"
                     " (bytes/error/consumed)\n",
                     what, got.output.size(), got.error, got.consumed, reference.output.size(),
                     reference.error, reference.consumed);
        std::abort();
    }
}

}  // namespace quorle::fuzz

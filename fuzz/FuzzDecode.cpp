// Decodes arbitrary bytes in memory with the plain tree walk, the reference,
// and again through the tables in one lane and in lanes. All must write the
// same bytes, stop with the same error and take the same input; any
// difference, crash or sanitizer report is a bug. (The decoding on threads is
// fuzz_threads'.)
//
// The header is read, its tree rebuilt and the tables built once an input,
// by the code every decoding shares; only the bodies are decoded three times.
#include <cstdint>
#include <memory>
#include <optional>
#include <span>

#include "DecodeOutcome.h"
#include "decode/BitInput.h"
#include "decode/CodedHeader.h"
#include "decode/DecodeTable.h"
#include "decode/FileDecoder.h"
#include "decode/OutputBuffer.h"
#include "decode/TableDecoder.h"
#include "format/DecodeError.h"
#include "io/ByteSource.h"
#include "tree/CodeNode.h"

using namespace quorle::detail;
using quorle::fuzz::Outcome;

namespace {

// What the three decodings of one input share.
struct Coding {
    std::span<const uint8_t> bytes;
    uint64_t bodyBit = 0;  // the body's first bit
    CodedHeader* header = nullptr;
    const CodeNode* root = nullptr;
};

// The body from its first bit, through `table` (in lanes with `lanes`) or,
// without one, by the tree walk.
Outcome decodeBodyOf(const Coding& coding, const DecodeTable* table,
                     const std::optional<LaneLayout>& lanes = std::nullopt,
                     size_t outputCapacity = quorle::fuzz::SMALL_OUTPUT_CAPACITY) {
    return quorle::fuzz::decodeInMemory(
        coding.bytes,
        [&](BitInput& input, OutputBuffer& output) {
            input.seekBits(coding.bodyBit);
            decodeBody(input, *coding.header, table, coding.root, output, lanes);
        },
        outputCapacity);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::span<const uint8_t> bytes(data, size);
    CodedHeader& header = quorle::fuzz::keptHeader(bytes);
    BitInput input(std::make_unique<MemorySource>(bytes));
    std::unique_ptr<CodeNode> root;
    try {
        if (input.isEmpty()) {
            return 0;  // nothing to decode, whichever way
        }
        int32_t leafCount = 0;
        root = quorle::fuzz::readTree(input, header, leafCount);
    } catch (const DecodeError&) {
        return 0;  // every way fails in the same header reader or rebuild
    }
    const Coding coding{bytes, input.bitCursor(), &header, root.get()};
    const Outcome reference = decodeBodyOf(coding, nullptr);
    // A tree without a root branch has no table: every way walks it.
    if (root == nullptr || root->isLeaf()) {
        return 0;
    }
    const bool wide = header.flags & WIDE_SYMBOLS;
    const DecodeTable table(*root, wide, DecodeTable::defaultRootBits(wide));
    quorle::fuzz::expectSame("one lane", decodeBodyOf(coding, &table), reference);
    // Lanes on windows small enough for fuzz-sized bodies: the program's own
    // layout leaves anything under 16 KiB to one lane.
    const LaneLayout small{.windowBytes = 256, .minWindowBytes = 32, .markCount = 8};
    quorle::fuzz::expectSame("lanes", decodeBodyOf(coding, &table, small), reference);
    // In an output with room for whole windows, the lanes write in it.
    quorle::fuzz::expectSame("lanes in the output's room",
                             decodeBodyOf(coding, &table, small, 64 * 1024), reference);
    return 0;
}

// Decodes arbitrary bytes in memory three times: in one lane, in lanes, and with
// the plain tree walk that is their reference. All must write the same bytes and
// stop with the same error; any difference, crash or sanitizer report is a bug.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "decode/BitInputFile.h"
#include "decode/CodedHeader.h"
#include "decode/DecodeStream.h"
#include "decode/OutputBuffer.h"
#include "decode/TableDecoder.h"
#include "format/DecodeError.h"
#include "tree/BuildTree.h"

using namespace quorle::detail;

namespace {

struct Outcome {
    std::vector<uint8_t> output;
    std::optional<int32_t> error;  // the decode error's code; empty on success

    bool operator==(const Outcome&) const = default;
};

using Decoder = void (*)(BitInputFile&, OutputBuffer&);

// The decoding as it stands before any speed-up: header, rebuild, one bit per step.
void decodeByReference(BitInputFile& input, OutputBuffer& output) {
    const CodedHeader header = readHeader(input);
    int32_t index = 0;
    const std::unique_ptr<CodeNode> root = buildTree(index, header.leaves, 0);
    decodeByTreeWalk(input, root.get(), header, output);
}

void decodeByTables(BitInputFile& input, OutputBuffer& output) {
    decodeStream(input, output, BodyDecoder::TABLE);
}

// Lanes on windows small enough for fuzz-sized bodies: the program's own
// layout leaves anything under 16 KiB to one lane.
void decodeInSmallLanes(BitInputFile& input, OutputBuffer& output) {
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
        BitInputFile input(std::make_unique<MemorySource>(bytes));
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
        const Outcome decoded = run(candidate.decode, bytes);
        if (!(decoded == reference)) {
            std::fprintf(stderr, "%s and tree walk differ: %zu/%d and %zu/%d (bytes/error)\n",
                         candidate.name, decoded.output.size(), decoded.error.value_or(-1),
                         reference.output.size(), reference.error.value_or(-1));
            std::abort();
        }
    }
    return 0;
}

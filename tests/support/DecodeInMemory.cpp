/*
 * Decodes bytes in memory under chosen conditions and reports output, error and input used.
 * decodeInMemory feeds a PieceSource through BitInput to one of the decoders, which write through
 * an OutputBuffer into a vector. referenceDecode and decodeBytes are the same run with other
 * settings or another result type.
 */
#include "support/DecodeInMemory.h"

#include <algorithm>
#include <memory>

#include "decode/BitInput.h"
#include "decode/CodedHeader.h"
#include "decode/OutputBuffer.h"
#include "format/DecodeError.h"
#include "io/ByteSink.h"
#include "io/ByteSource.h"
#include "tree/BuildTree.h"

namespace quorle::detail {

namespace {

// Hands out its bytes in reads of at most `chunk` bytes, the way a pipe does,
// and counts what it has handed out.
class PieceSource final : public ByteSource {
  public:
    PieceSource(const std::vector<uint8_t>& bytes, const MemoryDecoding& how)
        : bytes(bytes), chunk(how.chunk), sizeKnown(how.sizeKnown) {}
    size_t read(uint8_t* destination, size_t capacity) override {
        // The smallest of the three limits wins; once all bytes are delivered it is 0, which marks
        // the end of the input.
        const size_t n = std::min({capacity, chunk, bytes.size() - delivered});
        std::copy_n(bytes.begin() + static_cast<long>(delivered), n, destination);
        delivered += n;
        return n;
    }
    std::optional<int64_t> size() const override {
        return sizeKnown ? std::optional<int64_t>(static_cast<int64_t>(bytes.size()))
                         : std::nullopt;
    }

    size_t delivered = 0;

  private:
    // Held by reference, so the caller's vector must outlive the source.
    const std::vector<uint8_t>& bytes;
    size_t chunk;
    bool sizeKnown;
};

void decode(BitInput& input, OutputBuffer& output, const MemoryDecoding& how) {
    // Without a lane layout the choice is left to decodeFile; with one, how.decoder is ignored and
    // the header, tree and table steps run here in that order.
    if (!how.lanes) {
        decodeFile(input, output, how.decoder);
        return;
    }
    CodedHeader header = readHeader(input);
    int32_t index = 0;
    const std::unique_ptr<CodeNode> root = buildTree(index, header.leaves, 0);
    decodeByTable(input, root.get(), header, output, how.lanes);
}

}  // namespace

std::ostream& operator<<(std::ostream& os, const DecodeOutcome& outcome) {
    return os << outcome.output.size() << " bytes, error " << outcome.error << ", "
              << outcome.consumed << " consumed";
}

DecodeOutcome decodeInMemory(const std::vector<uint8_t>& coded, const MemoryDecoding& how) {
    DecodeOutcome outcome;
    VectorSink sink;
    auto owned = std::make_unique<PieceSource>(coded, how);
    // The input takes ownership of the source, but its delivered count is needed after decoding;
    // this reference stays valid as long as input lives.
    PieceSource& source = *owned;
    BitInput input(std::move(owned));
    {
        OutputBuffer output(sink, how.outputCapacity);
        try {
            if (!input.isEmpty()) {  // the program decodes nothing for an empty input
                decode(input, output, how);
            }
        } catch (const DecodeError& error) {
            outcome.error = error.code;
        }
    }
    outcome.output = std::move(sink.data);
    // Bytes delivered but not yet read are taken off, a partly read byte counting as used. With
    // 100 delivered, blockEnd 100 and the cursor at bit 83, 89 bytes are unread and 11 consumed.
    outcome.consumed = source.delivered - (input.blockEnd() - (input.bitCursor() + 7) / 8);
    return outcome;
}

DecodeOutcome referenceDecode(const std::vector<uint8_t>& coded) {
    MemoryDecoding how;
    how.decoder = BodyDecoder::TREE_WALK;
    how.sizeKnown = false;
    return decodeInMemory(coded, how);
}

DecodeResult decodeBytes(const std::vector<uint8_t>& coded) {
    DecodeOutcome outcome = decodeInMemory(coded);
    DecodeResult result{std::move(outcome.output), std::nullopt};
    if (outcome.error != QUORLE_ERROR_NONE) {
        result.error = outcome.error;
    }
    return result;
}

}  // namespace quorle::detail

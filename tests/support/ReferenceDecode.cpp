/*
 * Decodes a coded byte vector with the one-bit-at-a-time tree walk and reports the output, error
 * code and bytes consumed. The vector is fed through a source that counts what it hands out, and
 * the count is corrected afterwards for bytes that were buffered but not used.
 */
#include "support/ReferenceDecode.h"

#include <algorithm>
#include <memory>
#include <optional>

#include "decode/BitInput.h"
#include "decode/FileDecoder.h"
#include "decode/OutputBuffer.h"
#include "format/DecodeError.h"
#include "io/ByteSink.h"
#include "io/ByteSource.h"

namespace quorle::detail {

namespace {

// A memory source that counts what it hands out.
class CountingSource final : public ByteSource {
  public:
    explicit CountingSource(const std::vector<uint8_t>& bytes) : bytes(bytes) {}
    size_t read(uint8_t* destination, size_t capacity) override {
        const size_t n = std::min(capacity, bytes.size() - delivered);
        std::copy_n(bytes.begin() + static_cast<long>(delivered), n, destination);
        delivered += n;
        return n;
    }
    std::optional<int64_t> size() const override { return std::nullopt; }

    const std::vector<uint8_t>& bytes;
    size_t delivered = 0;
};

}  // namespace

std::ostream& operator<<(std::ostream& os, const DecodeOutcome& outcome) {
    return os << outcome.output.size() << " bytes, error " << outcome.error << ", "
              << outcome.consumed << " consumed";
}

DecodeOutcome referenceDecode(const std::vector<uint8_t>& coded) {
    DecodeOutcome outcome;
    VectorSink sink;
    auto owned = std::make_unique<CountingSource>(coded);
    // Taken before the move: the object stays where it is, now owned by input, so its count can
    // still be read while input lives.
    CountingSource& source = *owned;
    BitInput input(std::move(owned));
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
    outcome.output = sink.data;
    // Takes the block's unread bytes off the delivered count, rounding the bit cursor up to whole
    // bytes. With 100 delivered, a block end of 100 and the cursor at bit 17, that is 100 - (100 -
    // 3) = 3.
    outcome.consumed = source.delivered - (input.blockEnd() - (input.bitCursor() + 7) / 8);
    return outcome;
}

}  // namespace quorle::detail

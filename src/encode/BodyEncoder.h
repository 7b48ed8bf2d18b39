// Codes the symbols of the input with the codes of a plan (SymbolCodes.h),
// then the end-of-data code. When the codes are short, several symbols are
// shifted in before each store. A coder is cheap to make: one a chunk, or one
// a run, each on one thread at a time.
#pragma once

#include <cstdint>
#include <span>

#include "encode/BitOutput.h"
#include "encode/SymbolCodes.h"

namespace quorle::detail {

class BodyEncoder {
  public:
    explicit BodyEncoder(const SymbolCodes& codes) : codes(codes) {}

    // Codes the symbols of the next block. With wide symbols every block but
    // the last must have an even length; an odd last byte must be the plan's
    // trailing byte.
    void encode(std::span<const uint8_t> block, BitOutput& out);

    // Appends the end-of-data code.
    void finish(BitOutput& out);

    // Whether the blocks held a symbol the plan has no code for, or a
    // trailing byte other than the plan's.
    bool sawUnplannedInput() const;

  private:
    template <int GROUP, bool WIDE>
    void encodeShort(const uint8_t* p, size_t symbols, BitCursor& cursor);
    template <bool WIDE>
    void encodeWithLong(const uint8_t* p, size_t symbols, BitOutput& out);
    template <bool WIDE>
    void encodeSymbols(const uint8_t* p, size_t symbols, BitOutput& out);

    const SymbolCodes& codes;
    uint64_t seen = 0;  // every entry used, or-ed together
    bool strayTrailingByte = false;
};

}  // namespace quorle::detail

// Codes the symbols of the input with the canonical codes of a plan, then the
// end-of-data code.
//
// Each symbol value has one table entry: its code and length packed in 64 bits
// for codes that one append takes, or the place of a longer code, which goes
// out word by word on a slow path. When the codes are short, several symbols
// are shifted in before each store. Values the plan gave no code (the input
// changed since it was counted) are marked in their entries, and noticed at
// the end rather than tested one by one.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "encode/BitOutput.h"
#include "encode/CanonicalCodes.h"
#include "encode/EncodePlan.h"

namespace quorle::detail {

class BodyEncoder {
  public:
    explicit BodyEncoder(const EncodePlan& plan);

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

    std::vector<uint64_t> table;      // by symbol value
    std::vector<LeafCode> longCodes;  // codes too long for one append
    LeafCode endCode;
    bool wide;
    int32_t trailingByte;
    int group = 1;         // symbols shifted in per store
    bool hasLong = false;  // some code is longer than one append takes
    uint64_t seen = 0;     // every entry used, or-ed together
    bool strayTrailingByte = false;
};

}  // namespace quorle::detail

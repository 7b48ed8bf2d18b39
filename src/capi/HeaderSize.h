// The size of a header from its flags and symbol count, without reading it:
// every field has a fixed width once the flags are known.
#pragma once

#include <cstdint>

#include "decode/CodedHeader.h"

namespace quorle::detail {

// Bits of a header with these flags and `symbolCount` symbol entries.
constexpr uint64_t headerBits(uint8_t flags, uint64_t symbolCount) {
    const uint64_t lengthWidth = (flags & LONG_LENGTHS) ? 16 : 8;
    const uint64_t symbolWidth = (flags & WIDE_SYMBOLS) ? 16 : 8;
    const uint64_t trailingWidth = (flags & TRAILING_BYTE) ? 8 : 0;
    const uint64_t countWidth = (flags & LONG_COUNT) ? 16 : 8;
    return 8 + trailingWidth + countWidth + 32 + lengthWidth +
           symbolCount * (symbolWidth + lengthWidth);
}

// The most bytes a header of narrow or wide symbols can take, with at most
// `symbolCount` entries: every field at its widest.
constexpr uint64_t largestHeaderBytes(bool wide, uint64_t symbolCount) {
    const uint8_t widest = LONG_LENGTHS | LONG_COUNT | TRAILING_BYTE | (wide ? WIDE_SYMBOLS : 0);
    return (headerBits(widest, symbolCount) + 7) / 8;
}

// The most symbol entries a header can hold: one slot of the leaf list is the
// end-of-data leaf's.
constexpr uint64_t maxSymbolCount(bool wide) {
    return static_cast<uint64_t>(wide ? WIDE_LEAF_CAPACITY : NARROW_LEAF_CAPACITY) - 1;
}

static_assert(largestHeaderBytes(false, maxSymbolCount(false)) == 778);
static_assert(largestHeaderBytes(true, maxSymbolCount(true)) == 262154);

}  // namespace quorle::detail

// Where the fields of a coded file's header lie. Every field has a fixed
// width once the flags are known, and they follow one another MSB first
// with no alignment; the body starts at the very next bit:
//
//   flags             8 bits
//   trailing byte     8 bits, only with TRAILING_BYTE
//   symbol count - 1  16 bits with LONG_COUNT, else 8: N - 1
//   end index         32 bits: the end-of-data leaf's place among the leaves
//   end length        16 bits with LONG_LENGTHS, else 8
//   N entries         symbol (16 bits with WIDE_SYMBOLS, else 8), then length
//
// The reader, the staging of a pushed header, the decode bound and the
// encoder's header writer all take the widths from here.
#pragma once

#include <cstddef>
#include <cstdint>

#include "format/Format.h"

namespace quorle::detail {

struct HeaderGeometry {
    static constexpr uint32_t FLAGS_BITS = 8;
    static constexpr uint32_t END_INDEX_BITS = 32;

    uint32_t trailingBits;  // the trailing byte's field, or 0
    uint32_t countBits;     // the symbol count's
    uint32_t lengthBits;    // of the end length and of each entry's length
    uint32_t symbolBits;    // of each entry's symbol
    int32_t leafCapacity;   // slots of the leaf list: every symbol value and the end leaf

    static constexpr HeaderGeometry of(uint8_t flags) {
        const bool wide = flags & WIDE_SYMBOLS;
        return {(flags & TRAILING_BYTE) ? 8u : 0u, (flags & LONG_COUNT) ? 16u : 8u,
                (flags & LONG_LENGTHS) ? 16u : 8u, wide ? 16u : 8u,
                wide ? WIDE_LEAF_CAPACITY : NARROW_LEAF_CAPACITY};
    }

    // The bit each field starts at.
    constexpr uint64_t countAt() const { return FLAGS_BITS + trailingBits; }
    constexpr uint64_t endIndexAt() const { return countAt() + countBits; }
    constexpr uint64_t endLengthAt() const { return endIndexAt() + END_INDEX_BITS; }
    constexpr uint64_t entriesAt() const { return endLengthAt() + lengthBits; }

    constexpr uint32_t entryBits() const { return symbolBits + lengthBits; }
    // The whole header's, with `symbolCount` entries.
    constexpr uint64_t bits(uint64_t symbolCount) const {
        return entriesAt() + symbolCount * entryBits();
    }
};

// Every field is whole bytes: a header is byte aligned, and so is the body.
static_assert(
    HeaderGeometry::of(0).entriesAt() % 8 == 0 &&
    HeaderGeometry::of(LONG_LENGTHS | LONG_COUNT | TRAILING_BYTE | WIDE_SYMBOLS).entriesAt() % 8 ==
        0);

// Bits of a header with these flags and `symbolCount` symbol entries.
constexpr uint64_t headerBits(uint8_t flags, uint64_t symbolCount) {
    return HeaderGeometry::of(flags).bits(symbolCount);
}

// The most symbol entries a header can hold: one slot of the leaf list is the
// end-of-data leaf's.
constexpr uint64_t maxSymbolCount(bool wide) {
    return static_cast<uint64_t>(HeaderGeometry::of(wide ? WIDE_SYMBOLS : 0).leafCapacity) - 1;
}

// The most bytes a header of narrow or wide symbols can take, with at most
// `symbolCount` entries: every field at its widest.
constexpr uint64_t largestHeaderBytes(bool wide, uint64_t symbolCount) {
    const uint8_t widest = LONG_LENGTHS | LONG_COUNT | TRAILING_BYTE | (wide ? WIDE_SYMBOLS : 0);
    return (headerBits(widest, symbolCount) + 7) / 8;
}

static_assert(largestHeaderBytes(false, maxSymbolCount(false)) == 778);
static_assert(largestHeaderBytes(true, maxSymbolCount(true)) == 262154);

// The field of `bits` bits at bit `at` of a header's bytes, most significant
// first: whole bytes, as every field is.
inline uint32_t headerField(const uint8_t* bytes, uint64_t at, uint32_t bits) {
    uint32_t value = 0;
    for (uint64_t i = at / 8; i < (at + bits) / 8; ++i) {
        value = (value << 8) | bytes[i];
    }
    return value;
}

// Given the `size` bytes of a header staged so far, the length to stage
// before it can be read: the whole header, or just up to a field it is
// rejected at, so that reading stops exactly where the decoder's reader
// stops. The answer is final once `size` reaches it.
size_t headerBytesToStage(const uint8_t* staged, size_t size);

}  // namespace quorle::detail

// What the table decoders share about taking bits from an input block: 64-bit
// loads, byte-swapped so that the next bit is the most significant, and the
// output room a round of lookups between two refills may need.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "decode/DecodeTable.h"

namespace quorle::detail {

// Unread bytes needed for a load.
inline constexpr size_t LOAD_BYTES = 8;
// Valid bits in a bit buffer after a refill, at least.
inline constexpr uint32_t REFILL_BITS = 56;

inline uint64_t loadBigEndian(const uint8_t* bytes) {
    uint64_t word;
    std::memcpy(&word, bytes, sizeof word);
    if constexpr (std::endian::native == std::endian::little) {
        word = __builtin_bswap64(word);
    }
    return word;
}

// Output room for one round: every lookup of a round, and one more for a
// second-level entry, may output a full packed entry, and the last of them
// stores a whole word.
template <class Shape>
constexpr size_t roundBytes() {
    return Shape::PACKED_BYTES * (REFILL_BITS / Shape::ROOT_BITS + 1) +
           (Shape::STORE_BYTES - Shape::PACKED_BYTES);
}

}  // namespace quorle::detail

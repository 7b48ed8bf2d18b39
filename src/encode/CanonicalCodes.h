// The code of every leaf of a canonical layout. Reading the leaves from left
// to right, each code is the previous one plus one, followed by as many zero
// bits as the length grows: the path to the next leaf of a full tree whose
// depths never fall.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "format/LeafList.h"

namespace quorle::detail {

struct LeafCode {
    int32_t symbol = 0;
    int32_t length = 0;
    // The code as a number of `length` bits, in 32-bit words, least
    // significant word first: one or two words for any code of real data,
    // more only for lengths past 64.
    std::vector<uint32_t> words;

    // The code as one number; only for lengths up to 64.
    uint64_t value() const;
};

// The codes of `leaves`, which must be in canonical order (lengths not falling).
std::vector<LeafCode> canonicalCodes(const std::vector<LeafEntry>& leaves);

}  // namespace quorle::detail

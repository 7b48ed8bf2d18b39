// The leaves of the code tree in the one left-to-right order the encoder
// writes: by code length, then by symbol value, the end-of-data leaf last
// among the leaves of its length. With lengths rising from left to right, the
// tree that the header describes gives each leaf its canonical code.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "format/LeafList.h"

namespace quorle::detail {

struct CanonicalLayout {
    std::vector<LeafEntry> leaves;  // left to right, the end-of-data leaf among them
    int32_t endIndex = 0;           // where the end-of-data leaf stands
    int32_t maxLength = 0;          // the longest code
};

// Orders `leaves` (symbols with their code lengths, exactly one of them
// END_SYMBOL) canonically.
CanonicalLayout canonicalLayout(std::vector<LeafEntry> leaves);

}  // namespace quorle::detail

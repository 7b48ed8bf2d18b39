// Everything the header says, decided from the counts of the first pass: the
// canonical layout of an optimal code and the smallest flags that hold it.
#pragma once

#include <cstdint>

#include "encode/CanonicalLayout.h"
#include "encode/SymbolCounts.h"

namespace quorle::detail {

struct EncodePlan {
    uint8_t flags = 0;
    int32_t trailingByte = -1;  // 0 to 255, or -1 when there is none
    CanonicalLayout layout;

    bool wide() const;
    // N: the symbol entries of the header, every leaf but the end-of-data leaf.
    int32_t symbolCount() const { return static_cast<int32_t>(layout.leaves.size()) - 1; }
};

// The plan for an input with these counts (at least one byte of input). The
// end-of-data leaf has a weight of 1. A header needs at least one symbol entry:
// an input with no whole symbol (a single byte coded wide) gets the symbol 0
// with a weight of 0.
EncodePlan planEncoding(const SymbolCounts& counts);

// The plan for a layout decided elsewhere, with the smallest flags that hold it.
EncodePlan planForLayout(CanonicalLayout layout, bool wide, int32_t trailingByte);

}  // namespace quorle::detail

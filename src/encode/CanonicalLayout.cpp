#include "encode/CanonicalLayout.h"

#include <algorithm>

namespace quorle::detail {

namespace {

// Symbol values are at most 16 bits: the end-of-data leaf sorts after all of them.
int64_t orderKey(const LeafEntry& leaf) {
    const int64_t symbol = leaf.symbol == END_SYMBOL ? int64_t{1} << 32 : leaf.symbol;
    return (static_cast<int64_t>(leaf.length) << 33) | symbol;
}

}  // namespace

CanonicalLayout canonicalLayout(std::vector<LeafEntry> leaves) {
    std::sort(leaves.begin(), leaves.end(),
              [](const LeafEntry& a, const LeafEntry& b) { return orderKey(a) < orderKey(b); });
    CanonicalLayout layout;
    for (size_t i = 0; i < leaves.size(); ++i) {
        if (leaves[i].symbol == END_SYMBOL) {
            layout.endIndex = static_cast<int32_t>(i);
        }
        layout.maxLength = std::max(layout.maxLength, leaves[i].length);
    }
    layout.leaves = std::move(leaves);
    return layout;
}

}  // namespace quorle::detail

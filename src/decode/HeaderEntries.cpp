/*
 * Empties the leaf slots the last header used, then fills them from the input; clearing must come
 * first, since a length left in a slot makes the reader step over it.
 */
#include "decode/HeaderEntries.h"

#include <algorithm>

namespace quorle::detail {

void clearUsedSlots(CodedHeader& header) {
    LeafList& leaves = header.leaves;
    std::fill_n(leaves.entries.begin(), std::min(header.slotsUsed, leaves.capacity()), LeafEntry{});
    header.slotsUsed = 0;
}

void readSymbolEntries(BitInput& input, const HeaderGeometry& geometry, CodedHeader& header) {
    LeafList& leaves = header.leaves;
    const auto symbolBits = static_cast<int32_t>(geometry.symbolBits);
    const auto lengthBits = static_cast<int32_t>(geometry.lengthBits);
    int32_t slot = 0;
    for (int32_t i = 0; i < header.symbolCount; ++i) {
        if (leaves[slot].length != 0) {
            ++slot;
        }
        // Raised before the reads, so that a slot half filled when a read throws is still cleared
        // next time.
        header.slotsUsed = std::max(header.slotsUsed, slot + 1);
        leaves[slot].symbol = static_cast<int32_t>(input.readBits(symbolBits));
        leaves[slot].length = static_cast<int32_t>(input.readBits(lengthBits));
        ++slot;
    }
}

}  // namespace quorle::detail

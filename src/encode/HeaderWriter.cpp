/*
 * Puts the plan's fields one after another, at widths that HeaderGeometry takes from the plan's
 * flags. The flags must therefore already suit the layout, as planForLayout makes them.
 */
#include "encode/HeaderWriter.h"

#include "format/HeaderGeometry.h"

namespace quorle::detail {

void writeHeader(BitOutput& out, const EncodePlan& plan) {
    const HeaderGeometry geometry = HeaderGeometry::of(plan.flags);
    const auto lengthWidth = static_cast<int32_t>(geometry.lengthBits);
    const auto symbolWidth = static_cast<int32_t>(geometry.symbolBits);
    const CanonicalLayout& layout = plan.layout;

    out.put(plan.flags, HeaderGeometry::FLAGS_BITS);
    // Without a trailing byte the plan holds -1, which the cast would turn into all ones.
    if (geometry.trailingBits > 0) {
        out.put(static_cast<uint64_t>(plan.trailingByte),
                static_cast<int32_t>(geometry.trailingBits));
    }
    out.put(static_cast<uint64_t>(plan.symbolCount() - 1),
            static_cast<int32_t>(geometry.countBits));
    out.put(static_cast<uint64_t>(layout.endIndex), HeaderGeometry::END_INDEX_BITS);
    out.put(static_cast<uint64_t>(layout.leaves[static_cast<size_t>(layout.endIndex)].length),
            lengthWidth);
    // The end-of-data leaf is skipped, its place and length being written already: N + 1 leaves
    // give N entries.
    for (const LeafEntry& leaf : layout.leaves) {
        if (leaf.symbol != END_SYMBOL) {
            out.put(static_cast<uint64_t>(leaf.symbol), symbolWidth);
            out.put(static_cast<uint64_t>(leaf.length), lengthWidth);
        }
    }
}

}  // namespace quorle::detail

#include "encode/HeaderWriter.h"

#include "format/Format.h"

namespace quorle::detail {

void writeHeader(BitOutput& out, const EncodePlan& plan) {
    const int32_t lengthWidth = (plan.flags & LONG_LENGTHS) ? 16 : 8;
    const int32_t symbolWidth = (plan.flags & WIDE_SYMBOLS) ? 16 : 8;
    const CanonicalLayout& layout = plan.layout;

    out.put(plan.flags, 8);
    if (plan.flags & TRAILING_BYTE) {
        out.put(static_cast<uint64_t>(plan.trailingByte), 8);
    }
    out.put(static_cast<uint64_t>(plan.symbolCount() - 1), (plan.flags & LONG_COUNT) ? 16 : 8);
    out.put(static_cast<uint64_t>(layout.endIndex), 32);
    out.put(static_cast<uint64_t>(layout.leaves[static_cast<size_t>(layout.endIndex)].length),
            lengthWidth);
    for (const LeafEntry& leaf : layout.leaves) {
        if (leaf.symbol != END_SYMBOL) {
            out.put(static_cast<uint64_t>(leaf.symbol), symbolWidth);
            out.put(static_cast<uint64_t>(leaf.length), lengthWidth);
        }
    }
}

}  // namespace quorle::detail

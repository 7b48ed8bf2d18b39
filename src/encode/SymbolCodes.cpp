#include "encode/SymbolCodes.h"

#include <algorithm>

#include "encode/BitOutput.h"

namespace quorle::detail {

SymbolCodes::SymbolCodes(const EncodePlan& plan)
    : table(plan.wide()), wide(plan.wide()), trailingByte(plan.trailingByte) {
    int32_t longest = 0;  // among the codes one append takes
    for (CanonicalCodeRun code(plan.layout.leaves); code.next();) {
        const auto symbol = static_cast<size_t>(code.symbol());
        if (code.length() > MAX_APPEND_BITS) {
            hasLong = true;
        } else {
            longest = std::max(longest, code.length());
        }
        if (code.symbol() == END_SYMBOL) {
            endCode = code.code();
        } else if (code.length() > MAX_APPEND_BITS) {
            table.set(symbol, longCodes.size() << LENGTH_BITS);
            longCodes.push_back(code.code());
        } else {
            table.set(symbol, code.value() << LENGTH_BITS | static_cast<uint64_t>(code.length()));
        }
    }
    // As many symbols per store as fit beside the 7 bits that may be pending.
    if (!hasLong) {
        group = std::clamp((64 - 7) / std::max(longest, 1), 1, 6);
    }
}

}  // namespace quorle::detail

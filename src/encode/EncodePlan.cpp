/*
 * Pairs each counted symbol with its weight, has codeLengths turn the weights into lengths, and
 * sorts the pairs into a canonical layout. The two lists stay in step by index, as the lengths
 * come back in the order of the weights. Flags are chosen last, in planForLayout, because they
 * depend on the finished layout.
 */
#include "encode/EncodePlan.h"

#include <stdexcept>

#include "encode/CodeLengths.h"
#include "format/Format.h"

namespace quorle::detail {

bool EncodePlan::wide() const {
    return (flags & WIDE_SYMBOLS) != 0;
}

EncodePlan planEncoding(const SymbolCounts& counts) {
    const std::vector<SymbolWeight> present = counts.present();
    std::vector<int32_t> symbols;  // leaves in symbol order, the end-of-data leaf last
    std::vector<uint64_t> weights;
    symbols.reserve(present.size() + 2);
    weights.reserve(present.size() + 2);
    for (const SymbolWeight& each : present) {
        symbols.push_back(each.symbol);
        weights.push_back(each.count);
    }
    // With the end-of-data leaf this makes the two weights codeLengths asserts; both codes are
    // then 1 bit long.
    if (symbols.empty()) {
        symbols.push_back(0);
        weights.push_back(0);
    }
    symbols.push_back(END_SYMBOL);
    weights.push_back(1);

    const std::vector<int32_t> lengths = codeLengths(weights);
    std::vector<LeafEntry> leaves;
    leaves.reserve(symbols.size());
    for (size_t i = 0; i < symbols.size(); ++i) {
        leaves.push_back({symbols[i], lengths[i]});
    }
    return planForLayout(canonicalLayout(std::move(leaves)), counts.wide(), counts.trailingByte());
}

EncodePlan planForLayout(CanonicalLayout layout, bool wide, int32_t trailingByte) {
    if (layout.maxLength > 65535) {
        throw std::length_error("code length beyond 16 bits");
    }
    EncodePlan plan;
    plan.layout = std::move(layout);
    plan.trailingByte = trailingByte;
    if (plan.layout.maxLength > 255) {
        plan.flags |= LONG_LENGTHS;
    }
    // Compared less one, as the header stores it: 256 symbols give 255 and need no flag, 257 set
    // it.
    if (plan.symbolCount() - 1 > 255) {
        plan.flags |= LONG_COUNT;
    }
    if (trailingByte != -1) {
        plan.flags |= TRAILING_BYTE;
    }
    if (wide) {
        plan.flags |= WIDE_SYMBOLS;
    }
    return plan;
}

}  // namespace quorle::detail

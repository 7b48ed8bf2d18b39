/*
 * Counts an input's symbols block by block, as single bytes or as 16-bit pairs, and hands out one
 * table of totals.
 */
#include "encode/SymbolCounts.h"

#include <cassert>

SymbolCounts::SymbolCounts(bool wide) : isWide(wide) {
    if (wide) {
        pairs.assign(65536, 0);
    }
}

void SymbolCounts::add(std::span<const uint8_t> block) {
    // An odd byte can only end a wide input: once `leftover` is set, only empty blocks may follow.
    assert(leftover == -1 || block.empty());
    bytes += static_cast<int64_t>(block.size());
    if (isWide) {
        addWide(block);
    } else {
        addNarrow(block);
    }
}

void SymbolCounts::addNarrow(std::span<const uint8_t> block) {
    const uint8_t* p = block.data();
    const uint8_t* end = p + block.size();
    // Four tables let a run of equal bytes raise four different counters instead of waiting on
    // one.
    for (; end - p >= 4; p += 4) {
        ++narrow[0][p[0]];
        ++narrow[1][p[1]];
        ++narrow[2][p[2]];
        ++narrow[3][p[3]];
    }
    for (; p < end; ++p) {
        ++narrow[0][*p];
    }
}

void SymbolCounts::addWide(std::span<const uint8_t> block) {
    const uint8_t* p = block.data();
    const uint8_t* end = p + block.size();
    for (; end - p >= 2; p += 2) {
        // Low byte first: 0x34 then 0x12 counts as 0x1234.
        ++pairs[static_cast<size_t>(p[0] | p[1] << 8)];
    }
    if (p < end) {
        leftover = *p;
    }
}

std::vector<uint64_t> SymbolCounts::counts() const {
    if (isWide) {
        return pairs;
    }
    std::vector<uint64_t> total(256, 0);
    for (const auto& table : narrow) {
        for (size_t value = 0; value < 256; ++value) {
            total[value] += table[value];
        }
    }
    return total;
}

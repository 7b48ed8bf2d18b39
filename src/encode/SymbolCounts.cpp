#include "encode/SymbolCounts.h"

#include <cassert>

namespace quorle::detail {

SymbolCounts::SymbolCounts(bool wide) : isWide(wide) {
    if (wide) {
        pairs.assign(65536, 0);
    }
}

void SymbolCounts::add(std::span<const uint8_t> block) {
    assert(leftover == -1 || block.empty());
    bytes += static_cast<int64_t>(block.size());
    if (isWide) {
        addWide(block);
    } else {
        addNarrow(block);
    }
}

void SymbolCounts::add(const SymbolCounts& other) {
    assert(other.isWide == isWide && (leftover == -1 || other.leftover == -1));
    bytes += other.bytes;
    if (other.leftover != -1) {
        leftover = other.leftover;
    }
    for (size_t value = 0; value < narrow.size(); ++value) {
        narrow[value] += other.narrow[value];
    }
    for (size_t value = 0; value < pairs.size(); ++value) {
        pairs[value] += other.pairs[value];
    }
}

void SymbolCounts::addNarrow(std::span<const uint8_t> block) {
    // 32-bit counts for the block, added to the totals at its end: a block
    // holds far fewer than 2^32 bytes.
    std::array<std::array<uint32_t, 256>, NARROW_TABLES> counts{};
    const uint8_t* p = block.data();
    const uint8_t* end = p + block.size();
    for (; static_cast<size_t>(end - p) >= NARROW_TABLES; p += NARROW_TABLES) {
        for (size_t k = 0; k < NARROW_TABLES; ++k) {
            ++counts[k][p[k]];
        }
    }
    for (; p < end; ++p) {
        ++counts[0][*p];
    }
    for (const auto& table : counts) {
        for (size_t value = 0; value < 256; ++value) {
            narrow[value] += table[value];
        }
    }
}

void SymbolCounts::addWide(std::span<const uint8_t> block) {
    const uint8_t* p = block.data();
    const uint8_t* end = p + block.size();
    for (; end - p >= 2; p += 2) {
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
    return {narrow.begin(), narrow.end()};
}

}  // namespace quorle::detail

/*
 * Tallies symbols block by block, merges tallies made apart, and lists the values found in rising
 * order with their counts. Wide symbols are in one of two states, told apart by whether `pairs` is
 * empty: a list of single occurrences, or a table by value. The change goes one way only, and
 * `few` and `pairs` never both hold symbols, so nothing is counted twice.
 */
#include "encode/SymbolCounts.h"

#include <algorithm>
#include <cassert>

namespace quorle::detail {

void SymbolCounts::add(std::span<const uint8_t> block) {
    // A leftover byte ends the input: a later byte would have been its high half, so only empty
    // blocks may follow.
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
    // The limit is on occurrences, not distinct values: lists of 4000 and 97 make 4097 and go to
    // the table, even if all are the same value.
    if (pairs.empty() && other.pairs.empty() && few.size() + other.few.size() <= FEW_SYMBOLS) {
        few.insert(few.end(), other.few.begin(), other.few.end());
        return;
    }
    // From here this side has a table; the other side has either a list or a table, and the loop
    // over its empty one does nothing.
    countEachPair();
    for (const uint16_t value : other.few) {
        ++pairs[value];
    }
    for (size_t value = 0; value < other.pairs.size(); ++value) {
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
    // The last 0 to 7 bytes can share one table, as all eight are summed below.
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
    const size_t symbols = block.size() / 2;
    if (pairs.empty() && few.size() + symbols <= FEW_SYMBOLS) {
        for (; end - p >= 2; p += 2) {
            few.push_back(static_cast<uint16_t>(p[0] | p[1] << 8));
        }
    } else {
        countEachPair();
        for (; end - p >= 2; p += 2) {
            ++pairs[static_cast<size_t>(p[0] | p[1] << 8)];
        }
    }
    if (p < end) {
        leftover = *p;
    }
}

// Gives up the list for the table of every value.
void SymbolCounts::countEachPair() {
    if (!pairs.empty()) {
        return;
    }
    pairs.assign(65536, 0);
    for (const uint16_t value : few) {
        ++pairs[value];
    }
    // Swapping with an empty vector releases the list's memory, which clear() would keep.
    std::vector<uint16_t>().swap(few);
}

std::vector<SymbolWeight> SymbolCounts::present() const {
    std::vector<SymbolWeight> weights;
    auto addEach = [&weights](const auto& counts) {
        for (size_t value = 0; value < counts.size(); ++value) {
            if (counts[value] > 0) {
                weights.push_back({static_cast<int32_t>(value), counts[value]});
            }
        }
    };
    if (!isWide) {
        addEach(narrow);
    } else if (!pairs.empty()) {
        addEach(pairs);
    } else {
        std::vector<uint16_t> sorted = few;
        std::sort(sorted.begin(), sorted.end());
        for (size_t i = 0; i < sorted.size(); ++i) {
            // Equal values are neighbours once sorted: 5, 5, 9 gives 5 twice and 9 once.
            if (i == 0 || sorted[i] != sorted[i - 1]) {
                weights.push_back({sorted[i], 0});
            }
            ++weights.back().count;
        }
    }
    return weights;
}

}  // namespace quorle::detail

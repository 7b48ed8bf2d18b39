#include "tree/CodeTable.h"

#include <algorithm>
#include <stdexcept>

namespace quorle::detail {

// Index arithmetic runs in 64 bits: the distance between two signed 32-bit
// indices does not fit in 32. Every new array is obtained before the table is
// touched, and entries are moved into it (which cannot fail), so a growth
// either happens whole or not at all.

namespace {

// `capacity` doubled (from 0 to 1 first) until it exceeds `highestSlot`.
int32_t grownCapacity(int32_t capacity, int64_t highestSlot) {
    int64_t grown = capacity;
    while (highestSlot >= grown) {
        grown = grown == 0 ? 1 : grown * 2;
    }
    if (grown > CodeTable::MAX_CAPACITY) {
        throw std::length_error("CodeTable: span of indices too large");
    }
    return static_cast<int32_t>(grown);
}

}  // namespace

void CodeTable::ensureIndex(int32_t index) {
    if (count == 0) {
        baseIndex = index;
    }
    if (index < baseIndex) {
        growAtFront(index);
    } else if (int64_t{index} - baseIndex >= capacity) {
        growAtBack(index);
    }
    const int64_t needed = int64_t{index} - baseIndex + 1;
    if (needed > count) {
        count = static_cast<int32_t>(needed);
    }
}

CodeTableEntry& CodeTable::operator[](int32_t index) {
    ensureIndex(index);
    return entries[static_cast<size_t>(int64_t{index} - baseIndex)];
}

// Always a new array, even when the old one has room: every entry moves up by
// the shift, and the new slots at both ends are default entries.
void CodeTable::growAtFront(int32_t index) {
    const int64_t shift = int64_t{baseIndex} - index;
    const int32_t newCapacity = grownCapacity(capacity, count + shift);
    auto grown = std::make_unique<CodeTableEntry[]>(static_cast<size_t>(newCapacity));
    std::move(entries.get(), entries.get() + count, grown.get() + shift);
    entries = std::move(grown);
    capacity = newCapacity;
    count += static_cast<int32_t>(shift);
    baseIndex = index;
}

void CodeTable::growAtBack(int32_t index) {
    const int32_t newCapacity = grownCapacity(capacity, int64_t{index} - baseIndex);
    auto grown = std::make_unique<CodeTableEntry[]>(static_cast<size_t>(newCapacity));
    std::move(entries.get(), entries.get() + count, grown.get());
    entries = std::move(grown);
    capacity = newCapacity;
}

}  // namespace quorle::detail

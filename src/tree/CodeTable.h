// A growable table of leaf codes addressed by signed 32-bit indices. The first
// index ever used becomes the lowest one; the table then grows on demand at
// either end, so a listing can start at any index, negative ones included.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace quorle::detail {

struct CodeTableEntry {
    std::string code;    // '0' and '1', one per step from the root; empty by default
    int32_t symbol = 0;  // a symbol value, or END_SYMBOL; 0 where no leaf has written
};

// Slot k of `entries` holds the entry of index baseIndex + k. The valid indices
// are baseIndex to baseIndex + count - 1; every other slot, and every valid one
// nothing has written, holds a default entry. count never falls, baseIndex never
// rises, capacity only doubles (from 0 to 1 first).
class CodeTable {
  public:
    // The largest capacity doubling can reach in a signed 32-bit count.
    static constexpr int32_t MAX_CAPACITY = int32_t{1} << 30;

    // Makes `index` valid; every entry valid before keeps its index and content.
    // A growth that cannot be had leaves the table as it was: std::bad_alloc
    // when memory runs out, std::length_error when the span of indices would
    // need more than MAX_CAPACITY slots.
    void ensureIndex(int32_t index);

    // The entry of `index`, made valid first.
    CodeTableEntry& operator[](int32_t index);

    std::unique_ptr<CodeTableEntry[]> entries;  // capacity slots; none while capacity is 0
    int32_t baseIndex = 0;
    int32_t count = 0;
    int32_t capacity = 0;

  private:
    void growAtFront(int32_t index);
    void growAtBack(int32_t index);
};

}  // namespace quorle::detail

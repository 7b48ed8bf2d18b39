// The leaves of the code tree as the header lists them, left to right: each
// with its symbol and its code length (its depth in the tree).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "format/Format.h"

namespace quorle::detail {

struct LeafEntry {
    int32_t symbol = 0;
    int32_t length = 0;  // 0 marks a slot not yet filled

    bool operator==(const LeafEntry&) const = default;
};

struct LeafList {
    explicit LeafList(int32_t capacity) : entries(static_cast<size_t>(capacity)) {}

    int32_t capacity() const { return static_cast<int32_t>(entries.size()); }
    LeafEntry& operator[](int32_t index) { return entries[static_cast<size_t>(index)]; }
    const LeafEntry& operator[](int32_t index) const { return entries[static_cast<size_t>(index)]; }

    std::vector<LeafEntry> entries;
};

}  // namespace quorle::detail

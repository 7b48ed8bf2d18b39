// What a tree rebuilt from a header holds, beyond the header's own fields:
// how many leaves, how deep the deepest one lies, whether the end-of-data leaf
// is among them. The listing prints it; the library hands it out.
#pragma once

#include <cstdint>

#include "format/LeafList.h"

namespace quorle::detail {

struct TreeShape {
    int32_t leafCount = 0;    // leaves in the tree
    int32_t deepestCode = 0;  // the longest code's length
    bool hasEndLeaf = false;  // whether the end-of-data leaf is among the leaves
};

// The leaves a tree rebuilt from `leaves` holds: its first `leafCount` entries.
TreeShape shapeOf(const LeafList& leaves, int32_t leafCount);

}  // namespace quorle::detail

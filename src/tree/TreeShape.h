// What a tree rebuilt from a header holds, beyond the header's own fields:
// how many leaves, how deep the deepest one lies, whether the end-of-data leaf
// is among them. The listing prints it; the library hands it out.
#pragma once

#include <cstdint>

#include "decode/CodedHeader.h"

namespace quorle::detail {

struct TreeShape {
    int32_t leafCount = 0;    // leaves in the tree
    int32_t deepestCode = 0;  // the longest code's length
    bool hasEndLeaf = false;  // whether the end-of-data leaf is among the leaves
};

// The leaves a tree rebuilt from `header` holds: the first `leafCount` entries
// of its leaf list.
TreeShape shapeOf(const CodedHeader& header, int32_t leafCount);

}  // namespace quorle::detail

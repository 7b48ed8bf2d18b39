// Rebuilds the one full binary tree whose leaves, left to right, lie at the
// depths the leaf list gives.
#pragma once

#include <cstdint>
#include <memory>

#include "format/LeafList.h"
#include "tree/CodeNode.h"

namespace quorle::detail {

// Builds the subtree of a branch at `depth` from the entries at `index` on,
// and advances `index` past every entry that became a leaf. Throws
// DecodeError{NO_SUCH_CODE} when an entry can never be matched: its length is
// below the depth being filled (a zero length, an unfilled slot), or the list
// ran out. A node that cannot be allocated leaves its side empty; the result is
// null only when the root itself could not be allocated.
std::unique_ptr<CodeNode> buildTree(int32_t& index, const LeafList& leaves, int32_t depth);

}  // namespace quorle::detail

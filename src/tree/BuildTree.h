// Rebuilds the one full binary tree whose leaves, left to right, lie at the
// depths the leaf list gives.
#pragma once

#include <cstdint>
#include <memory>

#include "format/LeafList.h"
#include "tree/CodeNode.h"

namespace quorle::detail {

// The child slots of a rebuild not yet filled, against the entries left to
// fill them: those before the first that can never be matched (a zero
// length, an unfilled slot) or the end of the list. Each open slot takes an
// entry of its own, so a rebuild with more open slots than entries left can
// only fail: it fails as soon as they outnumber them, and one leaf 65535
// levels deep costs no 65535 levels of branches first.
class OpenSlots {
  public:
    // For a rebuild whose root branch takes the entries from `index` on.
    OpenSlots(const LeafList& leaves, int32_t index);
    // A branch took the slot being filled: its two children are open. Throws
    // DecodeError{NO_SUCH_CODE} when the entries from `index` on are too few.
    void branch(int32_t index) {
        ++open;
        check(index);
    }
    // A leaf took the slot being filled.
    void leaf() { --open; }

  private:
    void check(int32_t index) const;

    int32_t end;       // the first entry that can never be matched
    int32_t open = 2;  // the root branch's two children
};

// Builds the subtree of a branch at `depth` from the entries at `index` on,
// and advances `index` past every entry that became a leaf. Throws
// DecodeError{NO_SUCH_CODE} when an entry can never be matched: its length is
// below the depth being filled (a zero length, an unfilled slot), or the list
// ran out. A node that cannot be allocated leaves its side empty; the result is
// null only when the root itself could not be allocated.
std::unique_ptr<CodeNode> buildTree(int32_t& index, const LeafList& leaves, int32_t depth);

}  // namespace quorle::detail

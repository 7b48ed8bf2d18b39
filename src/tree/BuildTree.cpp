#include "tree/BuildTree.h"

#include <new>
#include <utility>
#include <vector>

#include "format/DecodeError.h"
#include "tree/NodeAllocationHook.h"

namespace quorle::detail {

#ifdef QUORLE_TEST_HOOKS
namespace {
int64_t allocationsToFailure = 0;  // allocations left before the one that fails; 0 for none
}  // namespace

void failNodeAllocation(int64_t nth) {
    allocationsToFailure = nth;
}

bool nodeAllocationFails() {
    return allocationsToFailure > 0 && --allocationsToFailure == 0;
}
#endif

namespace {

// A branch under construction: the recursion of the rebuild, kept on the heap
// so that a tree 65535 levels deep needs no deep call stack. Plain data, so
// that the worklist grows by a copy of its bytes; the zero sides it holds are
// freed by PendingBranches.
struct PendingBranch {
    int32_t depth;
    bool zeroSideDone;
    CodeNode* zeroSide;  // owned once zeroSideDone; may be null (not allocated)
};

// The worklist, which frees the zero sides still held when the rebuild stops
// on an entry that can never be matched.
struct PendingBranches {
    PendingBranches() = default;
    PendingBranches(const PendingBranches&) = delete;
    PendingBranches& operator=(const PendingBranches&) = delete;
    ~PendingBranches() {
        for (const PendingBranch& branch : list) {
            delete branch.zeroSide;
        }
    }
    std::vector<PendingBranch> list;
};

std::unique_ptr<CodeNode> makeLeaf(int32_t symbol) {
    if (nodeAllocationFails()) {
        return nullptr;
    }
    return std::unique_ptr<CodeNode>(new (std::nothrow) CodeLeaf(symbol));
}

std::unique_ptr<CodeNode> makeBranch(std::unique_ptr<CodeNode> zero,
                                     std::unique_ptr<CodeNode> one) {
    if (nodeAllocationFails()) {
        return nullptr;  // the two sides are freed with the arguments
    }
    return std::unique_ptr<CodeNode>(new (std::nothrow)
                                         CodeBranch(std::move(zero), std::move(one)));
}

}  // namespace

OpenSlots::OpenSlots(const LeafList& leaves, int32_t index) : end(index) {
    while (end < leaves.capacity() && leaves[end].length != 0) {
        ++end;
    }
    check(index);
}

void OpenSlots::check(int32_t index) const {
    if (open > end - index) {
        throw DecodeError{NO_SUCH_CODE};
    }
}

std::unique_ptr<CodeNode> buildTree(int32_t& index, const LeafList& leaves, int32_t depth) {
    OpenSlots slots(leaves, index);
    PendingBranches worklist;
    std::vector<PendingBranch>& pending = worklist.list;
    pending.push_back({depth, false, nullptr});
    std::unique_ptr<CodeNode> finished;  // a side just completed, to attach to its parent
    bool haveFinished = false;

    for (;;) {
        PendingBranch& branch = pending.back();
        if (!haveFinished) {
            const int32_t childDepth = branch.depth + 1;
            if (index >= leaves.capacity() || leaves[index].length < childDepth) {
                throw DecodeError{NO_SUCH_CODE};
            }
            if (leaves[index].length > childDepth) {
                slots.branch(index);
                pending.push_back({childDepth, false, nullptr});
                continue;
            }
            finished = makeLeaf(leaves[index].symbol);
            ++index;
            slots.leaf();
        }
        haveFinished = false;
        if (!branch.zeroSideDone) {
            branch.zeroSide = finished.release();
            branch.zeroSideDone = true;
            continue;
        }
        std::unique_ptr<CodeNode> zeroSide(std::exchange(branch.zeroSide, nullptr));
        pending.pop_back();
        finished = makeBranch(std::move(zeroSide), std::move(finished));
        if (pending.empty()) {
            return finished;
        }
        haveFinished = true;
    }
}

}  // namespace quorle::detail

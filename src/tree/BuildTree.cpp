#include "tree/BuildTree.h"

#include <new>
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
// so that a tree 65535 levels deep needs no deep call stack.
struct PendingBranch {
    int32_t depth;
    bool zeroSideDone = false;
    std::unique_ptr<CodeNode> zeroSide;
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

std::unique_ptr<CodeNode> buildTree(int32_t& index, const LeafList& leaves, int32_t depth) {
    std::vector<PendingBranch> pending;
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
                pending.push_back({childDepth, false, nullptr});
                continue;
            }
            finished = makeLeaf(leaves[index].symbol);
            ++index;
        }
        haveFinished = false;
        if (!branch.zeroSideDone) {
            branch.zeroSide = std::move(finished);
            branch.zeroSideDone = true;
            continue;
        }
        finished = makeBranch(std::move(branch.zeroSide), std::move(finished));
        pending.pop_back();
        if (pending.empty()) {
            return finished;
        }
        haveFinished = true;
    }
}

}  // namespace quorle::detail

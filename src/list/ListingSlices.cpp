#include "list/ListingSlices.h"

#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace quorle::detail {

namespace {

// A subtree's leaves and the sum of their depths below its top.
struct SubtreeSize {
    int64_t leaves = 0;
    int64_t depthSum = 0;
};

using Sizes = std::unordered_map<const CodeNode*, SubtreeSize>;

const CodeBranch* asBranch(const CodeNode* node) {
    return dynamic_cast<const CodeBranch*>(node);
}

SubtreeSize sizeOf(const Sizes& sizes, const CodeNode* node) {
    if (node == nullptr) {
        return {};
    }
    if (asBranch(node) == nullptr) {
        return {node->isLeaf() ? 1 : 0, 0};
    }
    return sizes.at(node);
}

// The size of every branch, children before parents, with a worklist: a tree
// can be 65535 levels deep.
Sizes measure(const CodeNode& root) {
    Sizes sizes;
    std::vector<std::pair<const CodeBranch*, bool>> pending;  // (branch, children measured)
    if (const CodeBranch* top = asBranch(&root)) {
        pending.emplace_back(top, false);
    }
    while (!pending.empty()) {
        auto [branch, childrenDone] = pending.back();
        if (!childrenDone) {
            pending.back().second = true;
            for (const CodeNode* child : {branch->oneChild.get(), branch->zeroChild.get()}) {
                if (const CodeBranch* below = asBranch(child)) {
                    pending.emplace_back(below, false);
                }
            }
            continue;
        }
        pending.pop_back();
        const SubtreeSize zero = sizeOf(sizes, branch->zeroChild.get());
        const SubtreeSize one = sizeOf(sizes, branch->oneChild.get());
        const int64_t leaves = zero.leaves + one.leaves;
        sizes[branch] = {leaves, zero.depthSum + one.depthSum + leaves};
    }
    return sizes;
}

// Bytes a listing of `node` under a code of `prefix` characters holds.
int64_t listingCost(const Sizes& sizes, const CodeNode* node, size_t prefix) {
    const SubtreeSize size = sizeOf(sizes, node);
    const auto perLeaf = static_cast<int64_t>(prefix + sizeof(CodeTableEntry));
    return size.leaves * perLeaf + size.depthSum;
}

}  // namespace

// The same shared-code walk as a branch's listCodes, stopping to descend by
// hand only where a subtree is too large to list at once.
void listInSlices(const CodeNode& root, int64_t budget, const SliceSink& sink) {
    const Sizes sizes = measure(root);
    int32_t index = 0;
    std::string code;
    std::vector<const CodeBranch*> path;  // branches split by hand, top first
    const CodeNode* node = &root;
    for (;;) {
        while (const CodeBranch* branch = asBranch(node)) {
            if (listingCost(sizes, node, code.size()) <= budget) {
                break;
            }
            path.push_back(branch);
            code.push_back('0');
            node = branch->zeroChild.get();
        }
        if (node != nullptr) {
            CodeTable table;
            const int32_t first = index;
            node->listCodes(index, code, table);
            if (index > first) {
                sink(table, first, index);
            }
        }
        for (;;) {
            if (path.empty()) {
                return;
            }
            const char side = code.back();
            code.pop_back();
            if (side == '0') {
                code.push_back('1');
                node = path.back()->oneChild.get();
                break;
            }
            path.pop_back();
        }
    }
}

}  // namespace quorle::detail

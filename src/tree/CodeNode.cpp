#include "tree/CodeNode.h"

#include <limits>
#include <stdexcept>
#include <vector>

namespace quorle::detail {

namespace {

int32_t weightOf(const std::unique_ptr<CodeNode>& node) {
    return node ? node->weight : 0;
}

// A right rotation lifts a branch on the top's zero side above it, so that
// the top's zero side is never a branch when the top is freed: it is then
// freed with its zero side, and its one side becomes the new top. Every node
// dies with no children, each rotation moves one branch for good onto the
// one-side spine, and the subtree is taken apart in place, in linear time,
// with no memory of its own (this runs when memory may have run out) and no
// recursion (a legal tree can be 65535 levels deep, leaning either way).
void freeSubtree(std::unique_ptr<CodeNode> top) noexcept {
    while (top) {
        auto* branch = dynamic_cast<CodeBranch*>(top.get());
        if (branch == nullptr) {
            return;  // a leaf or a plain node: freed with `top`
        }
        if (auto* zero = dynamic_cast<CodeBranch*>(branch->zeroChild.get())) {
            std::unique_ptr<CodeNode> lifted = std::move(branch->zeroChild);
            branch->zeroChild = std::move(zero->oneChild);
            zero->oneChild = std::move(top);
            top = std::move(lifted);
        } else {
            branch->zeroChild.reset();
            top = std::move(branch->oneChild);  // frees the old top, now childless
        }
    }
}

}  // namespace

CodeBranch::CodeBranch(std::unique_ptr<CodeNode> zero, std::unique_ptr<CodeNode> one)
    : CodeNode(weightOf(zero) + weightOf(one)),
      zeroChild(std::move(zero)),
      oneChild(std::move(one)) {}

CodeBranch::~CodeBranch() {
    freeSubtree(std::move(zeroChild));
    freeSubtree(std::move(oneChild));
}

void CodeLeaf::listCodes(int32_t& index, std::string& code, CodeTable& table) const {
    // The index after this leaf must exist for the caller to read.
    if (index == std::numeric_limits<int32_t>::max()) {
        throw std::length_error("CodeLeaf: no index after the last one");
    }
    table[index].code = code;
    table[index].symbol = leafSymbol;
    ++index;
}

// The recursion of the walk, unrolled: `path` holds the branches between this
// one and the node being visited, and the last character of `code` for each
// of them says which side is being walked, '0' first, then '1'.
void CodeBranch::listCodes(int32_t& index, std::string& code, CodeTable& table) const {
    std::vector<const CodeBranch*> path{this};
    code.push_back('0');
    const CodeNode* node = zeroChild.get();
    for (;;) {
        while (const auto* branch = dynamic_cast<const CodeBranch*>(node)) {
            path.push_back(branch);
            code.push_back('0');
            node = branch->zeroChild.get();
        }
        if (node != nullptr) {
            node->listCodes(index, code, table);  // a leaf, or a plain node
        }
        // Climb to the nearest branch whose one side is still to be walked.
        for (;;) {
            const char side = code.back();
            code.pop_back();
            if (side == '0') {
                code.push_back('1');
                node = path.back()->oneChild.get();
                break;
            }
            path.pop_back();
            if (path.empty()) {
                return;
            }
        }
    }
}

}  // namespace quorle::detail

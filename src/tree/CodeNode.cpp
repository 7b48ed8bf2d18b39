#include "tree/CodeNode.h"

#include <vector>

namespace {

int32_t weightOf(const std::unique_ptr<CodeNode>& node) {
    return node ? node->weight : 0;
}

}  // namespace

CodeBranch::CodeBranch(std::unique_ptr<CodeNode> zero, std::unique_ptr<CodeNode> one)
    : CodeNode(weightOf(zero) + weightOf(one)),
      zeroChild(std::move(zero)),
      oneChild(std::move(one)) {}

CodeBranch::~CodeBranch() {
    std::vector<std::unique_ptr<CodeNode>> pending;
    pending.push_back(std::move(zeroChild));
    pending.push_back(std::move(oneChild));
    while (!pending.empty()) {
        std::unique_ptr<CodeNode> node = std::move(pending.back());
        pending.pop_back();
        // Detach the grandchildren first, so each branch dies with no subtree.
        if (auto* branch = dynamic_cast<CodeBranch*>(node.get())) {
            pending.push_back(std::move(branch->zeroChild));
            pending.push_back(std::move(branch->oneChild));
        }
    }
}

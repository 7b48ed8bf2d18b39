#include "tree/CodeNode.h"

#include <limits>
#include <stdexcept>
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

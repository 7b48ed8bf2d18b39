// The code tree: branches with a child for bit 0 and one for bit 1, and leaves
// that carry symbols. A leaf's code is its path from the root.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "tree/CodeTable.h"

namespace quorle::detail {

class CodeNode {
  public:
    explicit CodeNode(int32_t weight = 0) : weight(weight) {}
    virtual ~CodeNode() = default;
    CodeNode(const CodeNode&) = delete;
    CodeNode& operator=(const CodeNode&) = delete;

    // Lists every leaf under this node, left to right, into `table` from
    // `index` on, advancing `index` once per leaf. `code` holds this node's own
    // code on entry and again on return; each leaf's entry gets `code` extended
    // by its path below this node. A plain node lists nothing.
    virtual void listCodes(int32_t& /*index*/, std::string& /*code*/, CodeTable& /*table*/) const {}
    virtual bool isLeaf() const { return false; }
    virtual int32_t symbol() const { return 0; }
    virtual CodeNode* child(int32_t /*bit*/) const { return nullptr; }

    int32_t weight;
};

class CodeLeaf final : public CodeNode {
  public:
    explicit CodeLeaf(int32_t symbol, int32_t weight = 0) : CodeNode(weight), leafSymbol(symbol) {}

    // Writes `code` and the symbol at `index`. Throws std::length_error, with
    // nothing written, when `index` is the last one a signed 32-bit index has.
    void listCodes(int32_t& index, std::string& code, CodeTable& table) const override;
    bool isLeaf() const override { return true; }
    int32_t symbol() const override { return leafSymbol; }

  private:
    int32_t leafSymbol;  // a symbol value, or END_SYMBOL for the end-of-data leaf
};

class CodeBranch final : public CodeNode {
  public:
    // Either child may be missing (a node that could not be allocated).
    CodeBranch(std::unique_ptr<CodeNode> zero, std::unique_ptr<CodeNode> one);
    // Frees the subtree in place, allocating nothing and with no recursion: it
    // may run when memory has run out, on a tree 65535 levels deep.
    ~CodeBranch() override;

    // Walks the subtree with a stack of its own, not the call stack, so a tree
    // 65535 levels deep lists like any other. A missing child lists nothing.
    // A failure passing out (std::length_error from `code` or the table,
    // std::bad_alloc) leaves `code` holding the path walked so far and the
    // table the entries already written.
    void listCodes(int32_t& index, std::string& code, CodeTable& table) const override;
    CodeNode* child(int32_t bit) const override {
        return bit != 0 ? oneChild.get() : zeroChild.get();
    }

    std::unique_ptr<CodeNode> zeroChild;
    std::unique_ptr<CodeNode> oneChild;
};

}  // namespace quorle::detail

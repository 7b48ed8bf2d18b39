// Freeing a code tree must take no memory, since it runs when memory has run
// out, and no deep call stack, since a legal tree is up to 65535 levels deep.
// This program counts the heap calls itself (it replaces the global operator
// new and delete) while a tree is freed on a thread with a small stack.
#include <gtest/gtest.h>
#include <pthread.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <new>

#include "tree/CodeNode.h"

using namespace quorle::detail;

namespace {

bool counting = false;
int64_t allocations = 0;
int64_t frees = 0;

}  // namespace

void* operator new(size_t size) {
    if (counting) {
        ++allocations;
    }
    if (void* block = std::malloc(size > 0 ? size : 1)) {
        return block;
    }
    throw std::bad_alloc();
}

void operator delete(void* block) noexcept {
    if (counting && block != nullptr) {
        ++frees;
    }
    std::free(block);
}

void operator delete(void* block, size_t /*size*/) noexcept {
    if (counting && block != nullptr) {
        ++frees;
    }
    std::free(block);
}

namespace {

using Node = std::unique_ptr<CodeNode>;

struct Tree {
    Node root;
    int64_t nodes = 0;
};

Node leaf(Tree& tree) {
    ++tree.nodes;
    return std::make_unique<CodeLeaf>(0);
}

Node branch(Tree& tree, Node zero, Node one) {
    ++tree.nodes;
    return std::make_unique<CodeBranch>(std::move(zero), std::move(one));
}

// A chain of `levels` branches, each with a leaf on one side (the other side
// when `leaningLeft`) and the next branch on the other: the deepest legal tree.
Tree chain(int32_t levels, bool leaningLeft) {
    Tree tree;
    Node below = leaf(tree);
    for (int32_t i = 0; i < levels; ++i) {
        below = leaningLeft ? branch(tree, std::move(below), leaf(tree))
                            : branch(tree, leaf(tree), std::move(below));
    }
    tree.root = std::move(below);
    return tree;
}

// Every leaf at depth `levels`: 65536 of them at 16, the widest legal tree.
Node full(Tree& tree, int32_t levels) {
    if (levels == 0) {
        return leaf(tree);
    }
    Node zero = full(tree, levels - 1);
    return branch(tree, std::move(zero), full(tree, levels - 1));
}

// A chain that turns at every level, with a missing side (a node that could
// not be made) at every third, and a plain node at its bottom.
Tree zigzag(int32_t levels) {
    Tree tree;
    Node below = std::make_unique<CodeNode>();
    ++tree.nodes;
    for (int32_t i = 0; i < levels; ++i) {
        Node side = i % 3 == 0 ? nullptr : leaf(tree);
        below = i % 2 == 0 ? branch(tree, std::move(below), std::move(side))
                           : branch(tree, std::move(side), std::move(below));
    }
    tree.root = std::move(below);
    return tree;
}

void* freeTree(void* root) {
    static_cast<Node*>(root)->reset();
    return nullptr;
}

// Frees `tree` on a thread whose stack holds a few hundred frames at most.
void freeOnASmallStack(Tree& tree) {
    pthread_attr_t attributes;
    ASSERT_EQ(pthread_attr_init(&attributes), 0);
    ASSERT_EQ(pthread_attr_setstacksize(&attributes, 64 * 1024), 0);
    pthread_t thread;
    allocations = 0;
    frees = 0;
    counting = true;
    const int started = pthread_create(&thread, &attributes, freeTree, &tree.root);
    if (started == 0) {
        pthread_join(thread, nullptr);
    }
    counting = false;
    pthread_attr_destroy(&attributes);
    ASSERT_EQ(started, 0);
}

}  // namespace

TEST(TreeFreeing, EveryNodeIsFreedWithNoAllocationAndNoDeepRecursion) {
    struct Case {
        const char* what;
        Tree tree;
    };
    Case cases[] = {{"chain leaning right", chain(65535, false)},
                    {"chain leaning left", chain(65535, true)},
                    {"full tree of 16 levels", {}},
                    {"zigzag with missing sides", zigzag(65535)}};
    cases[2].tree.root = full(cases[2].tree, 16);
    for (Case& c : cases) {
        freeOnASmallStack(c.tree);
        EXPECT_EQ(c.tree.root, nullptr) << c.what;
        EXPECT_EQ(allocations, 0) << c.what;
        EXPECT_EQ(frees, c.tree.nodes) << c.what;
    }
}

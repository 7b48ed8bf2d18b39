/*
 * Checks the two kinds of code tree node: a branch, which owns its children, steps to one by a bit
 * and adds up their weights, and a leaf, which holds a symbol and steps nowhere.
 */
#include <gtest/gtest.h>

#include <memory>

#include "tree/CodeNode.h"

using namespace quorle::detail;

TEST(CodeNode, BranchStepsToItsChildren) {
    auto zero = std::make_unique<CodeLeaf>('x');
    auto one = std::make_unique<CodeLeaf>('y');
    // The raw pointers are taken first because the moves below leave both unique_ptrs null; the
    // nodes themselves keep their addresses.
    const CodeNode* zeroPtr = zero.get();
    const CodeNode* onePtr = one.get();
    const CodeBranch branch(std::move(zero), std::move(one));
    EXPECT_EQ(branch.child(0), zeroPtr);
    EXPECT_EQ(branch.child(1), onePtr);
    EXPECT_EQ(branch.child(2), onePtr);  // any non-zero bit is a one
    EXPECT_FALSE(branch.isLeaf());
    EXPECT_EQ(branch.symbol(), 0);
}

TEST(CodeNode, LeafHasNoChildren) {
    const CodeLeaf leaf(-1);
    EXPECT_TRUE(leaf.isLeaf());
    EXPECT_EQ(leaf.symbol(), -1);
    EXPECT_EQ(leaf.child(0), nullptr);
    EXPECT_EQ(leaf.child(1), nullptr);
}

TEST(CodeNode, BranchWeighsItsChildrenAndAMissingChildWeighsNothing) {
    const CodeBranch both(std::make_unique<CodeLeaf>('a', 3), std::make_unique<CodeLeaf>('b', 4));
    EXPECT_EQ(both.weight, 7);
    const CodeBranch half(std::make_unique<CodeLeaf>('a', 3), nullptr);
    EXPECT_EQ(half.weight, 3);
    EXPECT_EQ(half.child(1), nullptr);
}

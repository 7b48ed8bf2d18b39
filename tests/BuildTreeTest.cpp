#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "decode/DecodeTable.h"
#include "format/DecodeError.h"
#include "support/Examples.h"
#include "tree/BuildTree.h"

using namespace quorle::detail;

namespace {

using Codes = std::vector<std::pair<std::string, int32_t>>;

LeafList listOf(const std::vector<int32_t>& lengths, int32_t capacity = NARROW_LEAF_CAPACITY) {
    LeafList leaves(capacity);
    for (size_t i = 0; i < lengths.size(); ++i) {
        leaves.entries[i] = {static_cast<int32_t>('a' + i), lengths[i]};
    }
    return leaves;
}

// Every leaf's code and symbol, left to right, found by stepping with child().
Codes codesOf(const CodeNode& root) {
    Codes codes;
    std::vector<std::pair<const CodeNode*, std::string>> pending{{&root, ""}};
    while (!pending.empty()) {
        auto [node, code] = pending.back();
        pending.pop_back();
        if (node->isLeaf()) {
            codes.emplace_back(code, node->symbol());
            continue;
        }
        pending.emplace_back(node->child(1), code + "1");
        pending.emplace_back(node->child(0), code + "0");
    }
    return codes;
}

std::optional<int32_t> rebuildError(const LeafList& leaves) {
    try {
        int32_t index = 0;
        buildTree(index, leaves, 0);
    } catch (const DecodeError& error) {
        return error.code;
    }
    return std::nullopt;
}

}  // namespace

struct Shape {
    std::vector<int32_t> lengths;
    Codes codes;
    int32_t leavesUsed;
};

void PrintTo(const Shape& shape, std::ostream* os) {
    for (int32_t length : shape.lengths) {
        *os << length << ' ';
    }
}

class TreeShapes : public testing::TestWithParam<Shape> {};

TEST_P(TreeShapes, LeavesSitAtTheirDepthsLeftToRight) {
    const LeafList leaves = listOf(GetParam().lengths);
    int32_t index = 0;
    const std::unique_ptr<CodeNode> root = buildTree(index, leaves, 0);
    ASSERT_FALSE(root->isLeaf());
    EXPECT_EQ(codesOf(*root), GetParam().codes);
    EXPECT_EQ(index, GetParam().leavesUsed);
}

INSTANTIATE_TEST_SUITE_P(
    Lengths, TreeShapes,
    testing::Values(Shape{{1, 1}, {{"0", 'a'}, {"1", 'b'}}, 2},
                    Shape{{1, 2, 2}, {{"0", 'a'}, {"10", 'b'}, {"11", 'c'}}, 3},
                    Shape{{2, 2, 2, 2}, {{"00", 'a'}, {"01", 'b'}, {"10", 'c'}, {"11", 'd'}}, 4},
                    Shape{{1, 2, 3, 3}, {{"0", 'a'}, {"10", 'b'}, {"110", 'c'}, {"111", 'd'}}, 4},
                    Shape{{3, 3, 2, 1}, {{"000", 'a'}, {"001", 'b'}, {"01", 'c'}, {"1", 'd'}}, 4},
                    // Entries after a complete tree are never looked at, whatever they hold.
                    Shape{{1, 1, 1}, {{"0", 'a'}, {"1", 'b'}}, 2},
                    Shape{{1, 1, 0, 7}, {{"0", 'a'}, {"1", 'b'}}, 2}));

TEST(BuildTree, EveryNodeWeighsNothing) {
    const LeafList leaves = listOf({2, 3, 3, 1});
    int32_t index = 0;
    const std::unique_ptr<CodeNode> root = buildTree(index, leaves, 0);
    EXPECT_EQ(root->weight, 0);
    EXPECT_EQ(root->child(0)->weight, 0);
    EXPECT_EQ(root->child(0)->child(1)->child(0)->weight, 0);
}

TEST(BuildTree, ListsThatCanNeverCloseATreeAreRejected) {
    EXPECT_EQ(rebuildError(listOf({1, 0})), NO_SUCH_CODE);        // a zero length
    EXPECT_EQ(rebuildError(listOf({2, 1})), NO_SUCH_CODE);        // shorter than the depth
    EXPECT_EQ(rebuildError(listOf({1, 2})), NO_SUCH_CODE);        // runs into unfilled slots
    EXPECT_EQ(rebuildError(listOf({1, 3, 3}, 3)), NO_SUCH_CODE);  // runs past the capacity
    EXPECT_EQ(rebuildError(listOf({})), NO_SUCH_CODE);
}

// A rebuild stops as soon as the entries left are too few for the slots it
// has open, which must never turn away a list that holds just enough: the
// tree and the decoding table's own rebuild agree on each.
TEST(BuildTree, StopsOnlyWhenTheEntriesLeftCannotCloseTheTree) {
    constexpr int32_t DEPTH = 2000;
    std::vector<int32_t> left{DEPTH};  // each level's one side a leaf
    std::vector<int32_t> right;        // each level's zero side a leaf
    for (int32_t depth = DEPTH; depth >= 1; --depth) {
        left.push_back(depth);
        right.insert(right.begin(), depth);
    }
    right.push_back(DEPTH);
    const std::vector<int32_t> leftShort(left.begin(), left.end() - 1);
    const std::vector<int32_t> rightShort(right.begin(), right.end() - 1);
    const std::vector<std::pair<std::vector<int32_t>, std::optional<int32_t>>> cases = {
        {left, std::nullopt},          {right, std::nullopt},   {leftShort, NO_SUCH_CODE},
        {rightShort, NO_SUCH_CODE},    {{65535}, NO_SUCH_CODE},  // one leaf at the deepest level,
                                                                 // nothing after it
        {{65535, 65535}, NO_SUCH_CODE}                           // two, where 65536 are needed
    };
    for (const auto& [lengths, error] : cases) {
        const LeafList leaves = listOf(lengths, WIDE_LEAF_CAPACITY);
        EXPECT_EQ(rebuildError(leaves), error) << lengths.size() << " entries";
        std::optional<int32_t> tableError;
        try {
            DecodeTable table;
            table.build(leaves, true, DecodeTable::defaultRootBits(true));
        } catch (const DecodeError& failure) {
            tableError = failure.code;
        }
        EXPECT_EQ(tableError, error) << lengths.size() << " entries";
    }
}

TEST(BuildTree, ChainOf65535LevelsIsBuiltAndFreedWithoutDeepRecursion) {
    const LeafList leaves = deepestChainList();
    int32_t index = 0;
    std::unique_ptr<CodeNode> root = buildTree(index, leaves, 0);
    EXPECT_EQ(index, 65536);

    const CodeNode* node = root.get();
    for (int32_t depth = 0; depth < 65534; ++depth) {
        ASSERT_EQ(node->child(0)->symbol(), depth);
        node = node->child(1);
    }
    EXPECT_EQ(node->child(0)->symbol(), 65534);
    EXPECT_EQ(node->child(1)->symbol(), END_SYMBOL);
    root.reset();  // must not overflow the stack
}

// The code listing walk: what it writes where, what it leaves in `index` and
// `code`, and that depth costs it no call stack.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "format/LeafList.h"
#include "tree/BuildTree.h"
#include "tree/CodeNode.h"
#include "tree/CodeTable.h"

using namespace quorle::detail;

namespace {

using Node = std::unique_ptr<CodeNode>;

Node leaf(int32_t symbol) {
    return std::make_unique<CodeLeaf>(symbol);
}

// Takes ownership of both children: `zero` extends the code by 0, `one` by 1. Either may be null,
// which the cases with missing children and the deep chain rely on.
Node branch(Node zero, Node one) {
    return std::make_unique<CodeBranch>(std::move(zero), std::move(one));
}

// 'a' on 0, 'b' on 10, the end-of-data leaf on 11.
Node workedTree() {
    return branch(leaf('a'), branch(leaf('b'), leaf(END_SYMBOL)));
}

// One table entry copied out together with its index, so that a whole table can be compared with a
// literal list.
struct Listed {
    int32_t index;
    std::string code;
    int32_t symbol;

    bool operator==(const Listed&) const = default;
};

// GoogleTest calls this when a comparison fails. The symbol prints as a number: 'b' at index 1 on
// code 10 shows as 1:10:98.
void PrintTo(const Listed& entry, std::ostream* os) {
    *os << entry.index << ":" << entry.code << ":" << entry.symbol;
}

// Reads the table back through the indices the walk used, not offsets from zero: a walk of three
// leaves from -2 has baseIndex -2 and count 3, so this visits -2, -1 and 0.
std::vector<Listed> validEntries(CodeTable& table) {
    std::vector<Listed> listed;
    for (int32_t index = table.baseIndex; index < table.baseIndex + table.count; ++index) {
        listed.push_back({index, table[index].code, table[index].symbol});
    }
    return listed;
}

// One walk: the tree, the `index` and `code` it starts from, and the state expected afterwards.
struct WalkCase {
    const char* what;
    // A function, not a tree: a Node can only be moved, while GoogleTest copies its parameters,
    // and each run gets a tree of its own.
    std::function<Node()> tree;
    int32_t startIndex;
    std::string startCode;
    std::vector<Listed> entries;  // the whole table afterwards, lowest index first
    // `startIndex` plus the number of leaves written: three leaves from 5 end at 8.
    int32_t endIndex;
    // Slots allocated, which can exceed the entries written: three entries leave 4, one leaves 1,
    // none leaves 0. The start index adds nothing, so three entries from 5 also leave 4.
    int32_t capacity;
};

void PrintTo(const WalkCase& walk, std::ostream* os) {
    *os << walk.what;
}

}  // namespace

class ListCodesWalk : public testing::TestWithParam<WalkCase> {};

TEST_P(ListCodesWalk, WritesEachLeafInOrder) {
    const WalkCase& walk = GetParam();
    const Node root = walk.tree();
    CodeTable table;
    int32_t index = walk.startIndex;
    std::string code = walk.startCode;

    root->listCodes(index, code, table);

    EXPECT_EQ(index, walk.endIndex);
    // The walk extends `code` on the way down and must take every character off again, leaving the
    // caller's prefix as it was.
    EXPECT_EQ(code, walk.startCode);
    EXPECT_EQ(table.capacity, walk.capacity);
    EXPECT_EQ(validEntries(table), walk.entries);
}

// Only a leaf uses up an index. Plain nodes and missing children write no entry and leave no gap,
// so 'y' on the one side of a branch has code 1 but still lands at index 0.
INSTANTIATE_TEST_SUITE_P(
    Trees, ListCodesWalk,
    testing::Values(
        WalkCase{"the worked tree",
                 workedTree,
                 0,
                 "",
                 {{0, "0", 'a'}, {1, "10", 'b'}, {2, "11", END_SYMBOL}},
                 3,
                 4},
        WalkCase{"four leaves at depth 2",
                 [] { return branch(branch(leaf(1), leaf(2)), branch(leaf(3), leaf(4))); },
                 0,
                 "",
                 {{0, "00", 1}, {1, "01", 2}, {2, "10", 3}, {3, "11", 4}},
                 4,
                 4},
        WalkCase{"from index 5",
                 workedTree,
                 5,
                 "",
                 {{5, "0", 'a'}, {6, "10", 'b'}, {7, "11", END_SYMBOL}},
                 8,
                 4},
        WalkCase{"from a negative index",
                 workedTree,
                 -2,
                 "",
                 {{-2, "0", 'a'}, {-1, "10", 'b'}, {0, "11", END_SYMBOL}},
                 1,
                 4},
        WalkCase{"under the code 1",
                 workedTree,
                 0,
                 "1",
                 {{0, "10", 'a'}, {1, "110", 'b'}, {2, "111", END_SYMBOL}},
                 3,
                 4},
        WalkCase{"a lone leaf", [] { return leaf('z'); }, 0, "", {{0, "", 'z'}}, 1, 1},
        WalkCase{"a plain node", [] { return std::make_unique<CodeNode>(); }, 4, "01", {}, 4, 0},
        WalkCase{"a plain node inside a tree",
                 [] { return branch(std::make_unique<CodeNode>(), leaf('y')); },
                 0,
                 "",
                 {{0, "1", 'y'}},
                 1,
                 1},
        WalkCase{"missing children list nothing",
                 [] { return branch(nullptr, branch(leaf('b'), nullptr)); },
                 0,
                 "",
                 {{0, "10", 'b'}},
                 1,
                 1},
        WalkCase{"a branch with no children",
                 [] { return branch(nullptr, nullptr); },
                 0,
                 "",
                 {},
                 0,
                 0}));

TEST(ListCodes, SecondWalkContinuesOrOverwrites) {
    const Node root = workedTree();
    CodeTable table;
    int32_t index = 0;
    std::string code;
    root->listCodes(index, code, table);
    // The first walk left `index` at 3 and `code` empty, so the same three codes appear again at 3
    // to 5.
    root->listCodes(index, code, table);  // continues where the first ended
    EXPECT_EQ(index, 6);
    EXPECT_EQ(validEntries(table), (std::vector<Listed>{{0, "0", 'a'},
                                                        {1, "10", 'b'},
                                                        {2, "11", END_SYMBOL},
                                                        {3, "0", 'a'},
                                                        {4, "10", 'b'},
                                                        {5, "11", END_SYMBOL}}));

    index = 0;
    // The subtree holds 'b' and the end leaf, and with an empty `code` their codes lose the
    // leading 1 they have under the root. Entry 2 keeps what the first walk wrote, and the count
    // stays 6 because no index past the end is touched.
    root->child(1)->listCodes(index, code, table);  // over the first two entries
    EXPECT_EQ(index, 2);
    EXPECT_EQ(table.count, 6);
    EXPECT_EQ(validEntries(table), (std::vector<Listed>{{0, "0", 'b'},
                                                        {1, "1", END_SYMBOL},
                                                        {2, "11", END_SYMBOL},
                                                        {3, "0", 'a'},
                                                        {4, "10", 'b'},
                                                        {5, "11", END_SYMBOL}}));
}

TEST(ListCodes, EntriesHoldCopiesOfTheCode) {
    const Node root = workedTree();
    CodeTable table;
    int32_t index = 0;
    std::string code = "0";
    root->listCodes(index, code, table);
    // If the entries shared this string instead of copying it, entry 0 would now read differently.
    // Its code is the starting 0 plus the 0 that leads to 'a'.
    code = "changed";
    EXPECT_EQ(table[0].code, "00");
}

TEST(ListCodes, NoIndexAfterTheHighestOne) {
    const Node root = workedTree();
    CodeTable table;
    // Leaves room for exactly one leaf, since `index` must still be able to move one past the
    // entry just written.
    int32_t index = std::numeric_limits<int32_t>::max() - 1;
    std::string code;
    EXPECT_THROW(root->listCodes(index, code, table), std::length_error);
    // 'a' went in; 'b' would leave no index after it, so it is not written.
    EXPECT_EQ(index, std::numeric_limits<int32_t>::max());
    // After the throw `code` is not restored: it still holds the path to 'b', the leaf that was
    // refused.
    EXPECT_EQ(code, "10");
    EXPECT_EQ(table.count, 1);
    EXPECT_EQ(table[index - 1].code, "0");
}

// A rebuilt tree lists entry k of the leaf list at index k, with a code as
// long as the entry's length; the codes rise, so none begins another.
TEST(ListCodes, RebuiltTreeListsTheLeafListInOrder) {
    // These lengths fill a binary tree exactly: in units of 1/32 they take 4+2+2+8+4+1+1+2+4+4 =
    // 32. They are deliberately unsorted, giving the codes 000, 0010, 0011, 01, 100, 10100, 10101,
    // 1011, 110, 111.
    const std::vector<int32_t> lengths{3, 4, 4, 2, 3, 5, 5, 4, 3, 3};
    LeafList leaves(NARROW_LEAF_CAPACITY);
    for (int32_t k = 0; k < 10; ++k) {
        // Entry 4 is the end leaf, so 'e' is skipped and the end sits in the middle of the list.
        leaves[k] = {k == 4 ? END_SYMBOL : 'a' + k, lengths[static_cast<size_t>(k)]};
    }
    int32_t built = 0;
    const Node root = buildTree(built, leaves, 0);
    // `built` counts the leaf entries taken from the list, so 10 means the tree used every one.
    ASSERT_EQ(built, 10);

    CodeTable table;
    int32_t index = 0;
    std::string code;
    root->listCodes(index, code, table);
    ASSERT_EQ(index, 10);
    for (int32_t k = 0; k < 10; ++k) {
        EXPECT_EQ(table[k].symbol, leaves[k].symbol) << k;
        EXPECT_EQ(static_cast<int32_t>(table[k].code.size()), leaves[k].length) << k;
        if (k > 0) {
            // String order, not length order: 0011 comes before the shorter 01.
            EXPECT_LT(table[k - 1].code, table[k].code) << k;
        }
    }
}

// 65535 levels of branches with one side missing: a single leaf whose code is
// 65535 characters long. Built bottom up, freed by the branch's own worklist.
TEST(ListCodes, WalksSixtyFiveThousandLevelsWithoutDeepRecursion) {
    Node node = leaf('x');
    for (int32_t level = 0; level < 65535; ++level) {
        // Each pass puts a new root above the chain, so level 0 is the branch right over the leaf.
        // Even levels hang the chain on the 0 side, odd ones on the 1 side.
        node = level % 2 == 0 ? branch(std::move(node), nullptr) : branch(nullptr, std::move(node));
    }
    CodeTable table;
    int32_t index = 3;
    std::string code = "1";
    node->listCodes(index, code, table);
    EXPECT_EQ(index, 4);
    EXPECT_EQ(code, "1");
    ASSERT_EQ(table.count, 1);
    std::string expected = "1";
    // A code reads from the root down, the reverse of the building order: it starts with level
    // 65534, a 0, and ends with level 0, also a 0, all after the initial 1.
    for (int32_t level = 65534; level >= 0; --level) {
        expected.push_back(level % 2 == 0 ? '0' : '1');
    }
    EXPECT_EQ(table[3].code, expected);
    EXPECT_EQ(table[3].symbol, 'x');
}

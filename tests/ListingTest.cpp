// The listing in slices gives the same entries as one walk from the root, and
// the char column shows what it promises.
#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "ListingFormat.h"
#include "format/LeafList.h"
#include "list/ListingSlices.h"
#include "tree/BuildTree.h"

using namespace quorle::detail;
using namespace quorle::cli;

namespace {

using Entries = std::vector<std::tuple<int32_t, std::string, int32_t>>;

// Leaf k gets symbol k, and the lengths are taken in leaf order from left to right: {1, 2, 2}
// gives the codes 0, 10 and 11. They must fill a binary tree exactly.
std::unique_ptr<CodeNode> rebuilt(const std::vector<int32_t>& lengths) {
    LeafList leaves(WIDE_LEAF_CAPACITY);
    for (int32_t k = 0; k < static_cast<int32_t>(lengths.size()); ++k) {
        leaves[k] = {k, lengths[static_cast<size_t>(k)]};
    }
    int32_t index = 0;
    return buildTree(index, leaves, 0);
}

// The reference for sliced(): listCodes leaves in index the number of leaves it listed, which
// bounds the copy below.
Entries oneWalk(const CodeNode& root) {
    CodeTable table;
    int32_t index = 0;
    std::string code;
    root.listCodes(index, code, table);
    Entries entries;
    for (int32_t k = 0; k < index; ++k) {
        entries.emplace_back(k, table[k].code, table[k].symbol);
    }
    return entries;
}

// The entries the slices hand over, and how many slices there were.
std::pair<Entries, int> sliced(const CodeNode& root, int64_t budget) {
    Entries entries;
    int slices = 0;
    listInSlices(root, budget, [&](CodeTable& table, int32_t first, int32_t end) {
        ++slices;
        // table[k] takes the index in the whole listing, not in the slice, so baseIndex has to
        // equal first for the lookups below to hit this slice's own entries.
        EXPECT_EQ(table.baseIndex, first);
        EXPECT_EQ(table.count, end - first);
        for (int32_t k = first; k < end; ++k) {
            entries.emplace_back(k, table[k].code, table[k].symbol);
        }
    });
    return {entries, slices};
}

// One leaf on each level and a second on the deepest, which closes the tree: depth 3 gives 1, 2,
// 3, 3, the codes 0, 10, 110 and 111.
std::vector<int32_t> chainLengths(int32_t depth) {
    std::vector<int32_t> lengths;
    for (int32_t k = 1; k <= depth; ++k) {
        lengths.push_back(k);
    }
    lengths.push_back(depth);
    return lengths;
}

}  // namespace

TEST(ListingSlices, AnyBudgetListsWhatOneWalkLists) {
    const std::vector<std::vector<int32_t>> shapes{
        {1, 1},
        {3, 4, 4, 2, 3, 5, 5, 4, 3, 3},
        {2, 2, 2, 2},
        chainLengths(300),
        {5, 5, 4, 3, 2, 2, 3, 4, 5, 5},
    };
    for (const auto& lengths : shapes) {
        const std::unique_ptr<CodeNode> root = rebuilt(lengths);
        const Entries whole = oneWalk(*root);
        // A budget of 0 is smaller than any code, yet the listing must still come out whole. The
        // codes of the 300-level chain total 45450 characters, more than any of these three
        // budgets.
        for (int64_t budget : {int64_t{0}, int64_t{100}, int64_t{5000}}) {
            EXPECT_EQ(sliced(*root, budget).first, whole) << lengths.size() << " " << budget;
        }
        // A budget the whole tree fits in is one walk into one table.
        EXPECT_EQ(sliced(*root, int64_t{1} << 40), std::make_pair(whole, 1));
    }
}

TEST(ListingSlices, DeepestChainStaysWithinTheBudget) {
    // 65536 leaves on a chain 65535 levels deep: 2 GB listed whole.
    const std::unique_ptr<CodeNode> root = rebuilt(chainLengths(65535));
    int32_t leaves = 0;
    size_t longest = 0;
    int64_t largestSlice = 0;
    listInSlices(*root, 1 << 20, [&](CodeTable& table, int32_t first, int32_t end) {
        int64_t held = 0;
        for (int32_t k = first; k < end; ++k) {
            // Leaf k is k + 1 levels deep, except the last, which shares the deepest level. A
            // failed ASSERT_EQ leaves only the lambda, so that slice's leaves go uncounted and the
            // total below fails too.
            ASSERT_EQ(table[k].code.size(), static_cast<size_t>(k == 65535 ? 65535 : k + 1));
            held += static_cast<int64_t>(table[k].code.size());
            longest = std::max(longest, table[k].code.size());
        }
        largestSlice = std::max(largestSlice, held);
        leaves += end - first;
    });
    EXPECT_EQ(leaves, 65536);
    EXPECT_EQ(longest, 65535u);
    // The bound can hold because no single code exceeds it: 1 << 20 is 1048576, and even sixteen
    // codes of 65535 characters take 1048560.
    EXPECT_LE(largestSlice, 1 << 20);
}

// '!' and '~' are the first and last characters shown in quotes, with 0x1f and 0x7f just outside
// the printable range. A wide symbol gets a dash even when its value is that of a letter.
TEST(ListingFormat, CharacterColumn) {
    const struct {
        int32_t symbol;
        bool wide;
        const char* shown;
    } cases[] = {
        {'a', false, "'a'"}, {'~', false, "'~'"}, {'!', false, "'!'"},      {'\'', false, "'''"},
        {' ', false, "SP"},  {0x1f, false, "-"},  {0x7f, false, "-"},       {0x00, false, "-"},
        {0xe9, false, "-"},  {'a', true, "-"},    {END_SYMBOL, false, "-"},
    };
    for (const auto& [symbol, wide, shown] : cases) {
        EXPECT_EQ(formatCharacter(symbol, wide), shown) << symbol;
    }
}

// Five digits of index and 0xffff fill their columns exactly, while 7 and 0x20 need padding. The
// code comes last, so its length shifts nothing.
TEST(ListingFormat, ColumnsStayAlignedAtTheWidestValues) {
    EXPECT_EQ(formatColumnHeader(), "index  symbol  char  code\n");
    EXPECT_EQ(formatLeafLine(65536, 0xffff, "01", true), "65536  0xffff  -     01\n");
    EXPECT_EQ(formatLeafLine(7, 0x20, "1", false), "    7  0x20    SP    1\n");
}

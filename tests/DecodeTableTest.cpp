// What the differential test cannot see: how much a table packs into one
// entry, and how large the tables grow for the widest and deepest trees.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "decode/DecodeTable.h"
#include "support/Examples.h"
#include "tree/BuildTree.h"

using namespace quorle::detail;

namespace {

std::unique_ptr<CodeNode> treeOf(const std::vector<LeafEntry>& leaves, int32_t capacity) {
    LeafList list(capacity);
    std::copy(leaves.begin(), leaves.end(), list.entries.begin());
    int32_t index = 0;
    return buildTree(index, list, 0);
}

}  // namespace

TEST(DecodeTable, PacksShortCodesButNeverTheEndCode) {
    // 'a' on 0, 'b' on 10, the end on 11.
    const auto root = treeOf({{'a', 1}, {'b', 2}, {END_SYMBOL, 2}}, NARROW_LEAF_CAPACITY);
    const DecodeTable table(*root, false, 11);
    const DecodeEntry* entries = table.entries();

    const DecodeEntry& zeros = entries[0];  // 0 0 0 0 ...: four 'a', then the bytes are full
    EXPECT_EQ(zeros.kind, EntryKind::SYMBOLS);
    EXPECT_EQ(zeros.count, 4);
    EXPECT_EQ(zeros.length, 4);
    EXPECT_EQ(std::memcmp(&zeros.value, "aaaa", 4), 0);

    const DecodeEntry& ab = entries[0b010'1100'0000];  // 0, 10, then the end code: not packed
    EXPECT_EQ(ab.count, 2);
    EXPECT_EQ(ab.length, 3);
    EXPECT_EQ(std::memcmp(&ab.value, "ab", 2), 0);

    EXPECT_EQ(entries[0b110'0000'0000].kind, EntryKind::END);
    EXPECT_EQ(entries[0b110'0000'0000].length, 2);
}

TEST(DecodeTable, StaysSmallForTheWidestAndDeepestTrees) {
    const std::vector<LeafEntry> every = widestTreeLeaves();
    const std::vector<LeafEntry> chain = deepestChainLeaves();

    for (const auto* leaves : {&every, &chain}) {
        const auto root = treeOf(*leaves, WIDE_LEAF_CAPACITY);
        const DecodeTable table(*root, true, DecodeTable::defaultRootBits(true));
        // The first level, and at most two second-level entries per leaf.
        EXPECT_LE(table.entryCount(), (size_t{1} << table.rootBits()) + 2 * leaves->size());
    }
}

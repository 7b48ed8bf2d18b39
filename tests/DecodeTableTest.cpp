// What the differential test cannot see: how much a table packs into one
// entry, and how large the tables grow for the widest and deepest trees.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "decode/DecodeTable.h"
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
    std::vector<LeafEntry> every;  // each 16-bit symbol and the end leaf
    for (int32_t symbol = 0; symbol < 65536; ++symbol) {
        every.push_back({symbol, symbol == 65535 ? 17 : 16});
    }
    every.push_back({END_SYMBOL, 17});
    std::vector<LeafEntry> chain;  // a leaf on every level down to 65535
    for (int32_t i = 0; i < 65535; ++i) {
        chain.push_back({i, i + 1});
    }
    chain.push_back({END_SYMBOL, 65535});

    for (const auto* leaves : {&every, &chain}) {
        const auto root = treeOf(*leaves, WIDE_LEAF_CAPACITY);
        const DecodeTable table(*root, true, DecodeTable::defaultRootBits(true));
        // The first level, and at most two second-level entries per leaf.
        EXPECT_LE(table.entryCount(), (size_t{1} << table.rootBits()) + 2 * leaves->size());
    }
}

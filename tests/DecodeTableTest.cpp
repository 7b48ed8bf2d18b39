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

    const DecodeEntry& zeros = entries[0];  // 0 0 0 0 0 0 ...: six 'a', then the bytes are full
    EXPECT_EQ(zeros.kind(), EntryKind::SYMBOLS);
    EXPECT_EQ(zeros.count, 6);
    EXPECT_EQ(zeros.length(), 6);
    EXPECT_EQ(std::memcmp(zeros.bytes.data(), "aaaaaa", 6), 0);

    const DecodeEntry& ab = entries[0b010'1100'0000];  // 0, 10, then the end code: not packed
    EXPECT_EQ(ab.count, 2);
    EXPECT_EQ(ab.length(), 3);
    EXPECT_EQ(std::memcmp(ab.bytes.data(), "ab", 2), 0);

    EXPECT_EQ(entries[0b110'0000'0000].kind(), EntryKind::END);
    EXPECT_EQ(entries[0b110'0000'0000].length(), 2);
}

// Six bytes an entry only for a narrow code with a one-bit leaf; four
// otherwise, and never more than a table says it packs.
TEST(DecodeTable, PacksSixBytesOnlyBehindAOneBitCode) {
    const struct {
        std::vector<LeafEntry> leaves;
        bool wide;
        uint32_t packed;
    } cases[] = {
        {{{'a', 2}, {'b', 2}, {'c', 2}, {END_SYMBOL, 2}}, false, 4},
        {{{'a', 1}, {'b', 2}, {END_SYMBOL, 2}}, true, 4},
        {{{'a', 1}, {'b', 2}, {END_SYMBOL, 2}}, false, 6},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.packed);
        const auto root = treeOf(c.leaves, c.wide ? WIDE_LEAF_CAPACITY : NARROW_LEAF_CAPACITY);
        const DecodeTable table(*root, c.wide, 11);
        EXPECT_EQ(table.packedBytes(), c.packed);
        EXPECT_EQ(table.entries()[0].count, c.packed);  // all 'a': the bytes are full
    }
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

// 'a' to 'f' on 1 to 6 bits, then the last 1/64 of the code space in codes
// of `depth` bits, the end code the last of them.
std::vector<LeafEntry> chainThenTail(int32_t depth) {
    std::vector<LeafEntry> leaves;
    for (int32_t length = 1; length <= 6; ++length) {
        leaves.push_back({'a' + length - 1, length});
    }
    for (int32_t k = 1; k < 1 << (depth - 6); ++k) {
        leaves.push_back({'f' + k, depth});
    }
    leaves.push_back({END_SYMBOL, depth});
    return leaves;
}

// The wide first level for 8-bit codes only when more than 1/128 of their
// code space lies in codes longer than the narrow one.
TEST(DecodeTable, WidensTheFirstLevelForManyLongCodes) {
    std::vector<LeafEntry> rareTail = chainThenTail(7);  // 1/128 on 7 bits
    rareTail.pop_back();
    for (int32_t k = 0; k < 16; ++k) {  // its last 1/256 on 12 bits
        rareTail.push_back({k < 15 ? 200 + k : END_SYMBOL, 12});
    }
    const struct {
        std::vector<LeafEntry> leaves;
        bool wide;
        int32_t rootBits;
    } cases[] = {
        {chainThenTail(11), false, DecodeTable::NARROW_ROOT_BITS},
        {chainThenTail(12), false, DecodeTable::WIDE_ROOT_BITS},
        {rareTail, false, DecodeTable::NARROW_ROOT_BITS},
        {chainThenTail(11), true, DecodeTable::WIDE_ROOT_BITS},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.leaves.size());
        LeafList list(c.wide ? WIDE_LEAF_CAPACITY : NARROW_LEAF_CAPACITY);
        std::copy(c.leaves.begin(), c.leaves.end(), list.entries.begin());
        EXPECT_EQ(DecodeTable::defaultRootBits(c.wide, list), c.rootBits);
    }
}

// The lanes start on multiples of the lengths' divisor: it must count every
// leaf, the end leaf too, whether the table is made from a tree or rebuilt
// from a header's leaves over a table that had another code.
TEST(DecodeTable, KnowsTheCodeLengthsDivisor) {
    std::vector<LeafEntry> flat;
    for (int32_t symbol = 0; symbol < 255; ++symbol) {
        flat.push_back({symbol, 8});
    }
    flat.push_back({END_SYMBOL, 8});
    const std::vector<LeafEntry> evenButTheEnd = {{'a', 2}, {'b', 2}, {'c', 2},        {'d', 4},
                                                  {'e', 4}, {'f', 4}, {END_SYMBOL, 5}, {'g', 5}};
    const struct {
        std::vector<LeafEntry> leaves;
        int32_t divisor;
    } cases[] = {
        {flat, 8},
        {{{'a', 2}, {'b', 2}, {'c', 2}, {'d', 4}, {'e', 4}, {END_SYMBOL, 4}, {'f', 4}}, 2},
        {evenButTheEnd, 1},
        {{{'a', 1}, {'b', 2}, {END_SYMBOL, 2}}, 1},
    };
    DecodeTable rebuilt;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.divisor);
        const auto root = treeOf(c.leaves, NARROW_LEAF_CAPACITY);
        EXPECT_EQ(DecodeTable(*root, false, 11).lengthDivisor(), c.divisor);
        LeafList list(NARROW_LEAF_CAPACITY);
        std::copy(c.leaves.begin(), c.leaves.end(), list.entries.begin());
        rebuilt.build(list, false, 11);
        EXPECT_EQ(rebuilt.lengthDivisor(), c.divisor);
    }
}

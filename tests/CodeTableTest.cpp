// The table's growth, step by step: capacities, the lowest index, the count,
// whether a new array was made, and that every entry keeps its index.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "tree/CodeTable.h"

using namespace quorle::detail;

namespace {

// These two lie 2^32 - 1 apart, more than int32_t can hold, so a table asked to reach from one to
// the other tests the span arithmetic itself.
constexpr int32_t LOWEST = std::numeric_limits<int32_t>::min();
constexpr int32_t HIGHEST = std::numeric_limits<int32_t>::max();

struct Step {
    int32_t index;  // the argument of ensureIndex
    int32_t baseIndex;
    int32_t count;
    int32_t capacity;
    bool newArray;
    bool fails = false;  // the growth cannot be had: std::length_error, nothing changes
};

struct GrowthCase {
    const char* what;
    // The table before the first step; capacity 0 is the empty table. Its valid
    // entries are stamped with their own index.
    int32_t baseIndex;
    int32_t count;
    int32_t capacity;
    std::vector<Step> steps;
};

// gtest finds this through the argument's namespace and prints the description in place of the raw
// bytes.
void PrintTo(const GrowthCase& growth, std::ostream* os) {
    *os << growth.what;
}

std::string stampOf(int32_t index) {
    return "entry " + std::to_string(index);
}

// Every valid index with its entry, read from the slots directly.
std::map<int32_t, CodeTableEntry> validEntries(const CodeTable& table) {
    // The entries are copied, so the map still shows the old state after ensureIndex has replaced
    // the array. They are read from the slots because a subscript can itself grow the table.
    std::map<int32_t, CodeTableEntry> valid;
    for (int32_t slot = 0; slot < table.count; ++slot) {
        valid[table.baseIndex + slot] = table.entries[static_cast<size_t>(slot)];
    }
    return valid;
}

void expectSameEntries(const std::map<int32_t, CodeTableEntry>& expected,
                       const std::map<int32_t, CodeTableEntry>& actual) {
    // Equal sizes and every expected index being found mean that both maps have the same indices.
    // A failed ASSERT leaves this helper only, before at() could throw for a missing index.
    ASSERT_EQ(expected.size(), actual.size());
    for (const auto& [index, entry] : expected) {
        ASSERT_TRUE(actual.contains(index)) << index;
        EXPECT_EQ(actual.at(index).code, entry.code) << index;
        EXPECT_EQ(actual.at(index).symbol, entry.symbol) << index;
    }
}

}  // namespace

class CodeTableGrowth : public testing::TestWithParam<GrowthCase> {};

TEST_P(CodeTableGrowth, StepByStep) {
    const GrowthCase& growth = GetParam();
    CodeTable table;
    if (growth.capacity > 0) {
        table.entries = std::make_unique<CodeTableEntry[]>(static_cast<size_t>(growth.capacity));
        table.baseIndex = growth.baseIndex;
        table.count = growth.count;
        table.capacity = growth.capacity;
        // Only valid slots are stamped; the others keep the value-initialized entries from
        // make_unique, whose empty code the free-slot check expects.
        for (int32_t slot = 0; slot < growth.count; ++slot) {
            table.entries[static_cast<size_t>(slot)] = {stampOf(growth.baseIndex + slot),
                                                        growth.baseIndex + slot};
        }
    }
    for (const Step& step : growth.steps) {
        SCOPED_TRACE("ensureIndex(" + std::to_string(step.index) + ")");
        std::map<int32_t, CodeTableEntry> before = validEntries(table);
        const CodeTableEntry* array = table.entries.get();

        if (step.fails) {
            EXPECT_THROW(table.ensureIndex(step.index), std::length_error);
        } else {
            table.ensureIndex(step.index);
        }

        EXPECT_EQ(table.baseIndex, step.baseIndex);
        EXPECT_EQ(table.count, step.count);
        EXPECT_EQ(table.capacity, step.capacity);
        EXPECT_EQ(table.entries.get() != array, step.newArray);
        // What was valid keeps its entry; what became valid is a default entry.
        std::map<int32_t, CodeTableEntry> after = validEntries(table);
        // try_emplace adds a default entry for each index that has just become valid and leaves
        // known ones alone. Growing from index 0 to 10 adds 1 to 10. An index lost by the growth
        // still shows as a difference in size.
        for (const auto& [index, entry] : after) {
            before.try_emplace(index, CodeTableEntry{});
        }
        expectSameEntries(before, after);
        // Growth at the back within the capacity turns free slots into valid entries without a new
        // array, so a code left behind in one would surface later as a wrong entry.
        for (int32_t slot = table.count; slot < table.capacity; ++slot) {
            EXPECT_EQ(table.entries[static_cast<size_t>(slot)].code, "") << "free slot " << slot;
        }
        // The stamp lets later steps notice an entry that ended up at another index. After a
        // failed step the index is still not valid, and a subscript would ask for the same growth
        // again.
        if (!step.fails) {
            table[step.index] = {stampOf(step.index), step.index};
        }
    }
}

// At the back the capacity doubles until the count fits: index 10 on a table holding only index 0
// needs 11 slots, so 1 becomes 16. At the front it doubles until it exceeds the count: count 2
// gets 4, and count 4 gets 8. Front growth makes a new array even when the old one has room.
INSTANTIATE_TEST_SUITE_P(
    Cases, CodeTableGrowth,
    testing::Values(
        GrowthCase{"a negative first index", 0, 0, 0, {{-3, -3, 1, 1, true}}},
        GrowthCase{"rising from zero doubles from 1",
                   0,
                   0,
                   0,
                   {{0, 0, 1, 1, true},
                    {1, 0, 2, 2, true},
                    {2, 0, 3, 4, true},
                    {3, 0, 4, 4, false},
                    {4, 0, 5, 8, true}}},
        GrowthCase{"one below the first index", 0, 0, 0, {{5, 5, 1, 1, true}, {4, 4, 2, 4, true}}},
        GrowthCase{
            "front growth with room still makes a new array", 10, 2, 8, {{9, 9, 3, 8, true}}},
        GrowthCase{"a jump at the back", 0, 1, 1, {{10, 0, 11, 16, true}}},
        GrowthCase{"back growth within capacity", 0, 1, 4, {{3, 0, 4, 4, false}}},
        GrowthCase{"a valid index changes nothing",
                   -2,
                   3,
                   4,
                   {{-1, -2, 3, 4, false}, {-2, -2, 3, 4, false}, {0, -2, 3, 4, false}}},
        GrowthCase{
            "falling indices move every entry each time",
            0,
            0,
            0,
            {{0, 0, 1, 1, true}, {-1, -1, 2, 4, true}, {-2, -2, 3, 4, true}, {-3, -3, 4, 8, true}}},
        GrowthCase{"the extreme indices on their own",
                   0,
                   0,
                   0,
                   {{HIGHEST, HIGHEST, 1, 1, true}, {HIGHEST - 1, HIGHEST - 1, 2, 4, true}}},
        GrowthCase{"a span wider than any capacity, at the front",
                   0,
                   0,
                   0,
                   {{HIGHEST, HIGHEST, 1, 1, true}, {LOWEST, HIGHEST, 1, 1, false, true}}},
        GrowthCase{"a span wider than any capacity, at the back",
                   0,
                   0,
                   0,
                   {{LOWEST, LOWEST, 1, 1, true},
                    {HIGHEST, LOWEST, 1, 1, false, true},
                    {0, LOWEST, 1, 1, false, true}}},
        GrowthCase{"the widest span doubling cannot reach",
                   0,
                   1,
                   1,
                   {{CodeTable::MAX_CAPACITY, 0, 1, 1, false, true}}}));

TEST(CodeTable, SubscriptGrowsTheTableAndWritesThrough) {
    CodeTable table;
    table[7].code = "0110";
    table[7].symbol = 'q';
    // This lowers baseIndex from 7 to 6, so entry 7 moves from slot 0 to slot 1; the reads below
    // check that its code and symbol moved with it.
    table[6].symbol = -1;
    EXPECT_EQ(table.baseIndex, 6);
    EXPECT_EQ(table.count, 2);
    EXPECT_EQ(table[7].code, "0110");
    EXPECT_EQ(table[7].symbol, 'q');
    EXPECT_EQ(table[6].code, "");
    EXPECT_EQ(table[6].symbol, -1);
}

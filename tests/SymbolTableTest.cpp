// A table for 16-bit symbols is kept from one coding to the next: whatever
// earlier tables set, a new one must start with every value without a code,
// and tables alive at once must not share entries.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>

#include "encode/SymbolTable.h"

using namespace quorle::detail;

namespace {

bool allWithoutCode(const SymbolTable& table) {
    return std::all_of(table.data(), table.data() + table.size(),
                       [](uint64_t entry) { return entry == NO_CODE; });
}

TEST(SymbolTable, EachStartsWithoutCodesWhateverTheOneBeforeSet) {
    for (const bool wide : {false, true}) {
        {
            SymbolTable first(wide);
            ASSERT_TRUE(allWithoutCode(first)) << wide;
            for (size_t symbol = 0; symbol < first.size(); symbol += 3) {
                first.set(symbol, symbol << 6 | 5);
            }
            first.set(3, 7 << 6 | 4);  // set twice, kept once
            EXPECT_EQ(first[3], uint64_t{7 << 6 | 4});
        }
        SymbolTable second(wide);
        EXPECT_TRUE(allWithoutCode(second)) << wide;
    }
}

TEST(SymbolTable, TablesAliveAtOnceAreApart) {
    SymbolTable one(true);
    one.set(65535, 1 << 6 | 1);
    SymbolTable other(true);
    EXPECT_NE(one.data(), other.data());
    EXPECT_TRUE(allWithoutCode(other));
    other.set(0, 1 << 6 | 1);
    EXPECT_EQ(one[0], NO_CODE);
}

}  // namespace

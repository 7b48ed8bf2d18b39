// The counts of a wide input are listed while they are few and kept in a
// table once they are many; however the blocks and the counts of other
// blocks come in, the symbols present and their counts must be those of the
// whole input counted at once.
#include <gtest/gtest.h>

#include <cctype>
#include <map>
#include <ostream>
#include <random>
#include <span>
#include <string>
#include <vector>

#include "encode/SymbolCounts.h"

using namespace quorle::detail;

namespace {

using Bytes = std::vector<uint8_t>;
using Weights = std::map<int32_t, uint64_t>;

// Wide symbols over a few hundred values, so that they repeat.
Bytes widePairs(size_t symbols, uint32_t seed) {
    std::mt19937 random(seed);
    Bytes bytes;
    for (size_t i = 0; i < symbols; ++i) {
        const auto value = static_cast<uint32_t>(random() % 300 * 211);
        bytes.push_back(static_cast<uint8_t>(value));
        bytes.push_back(static_cast<uint8_t>(value >> 8));
    }
    return bytes;
}

Weights expected(const Bytes& bytes) {
    Weights weights;
    for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
        ++weights[bytes[i] | bytes[i + 1] << 8];
    }
    return weights;
}

Weights listed(const SymbolCounts& counts) {
    Weights weights;
    int32_t before = -1;
    for (const SymbolWeight& present : counts.present()) {
        EXPECT_GT(present.symbol, before) << "not in rising order";
        EXPECT_GT(present.count, 0u);
        before = present.symbol;
        weights[present.symbol] = present.count;
    }
    return weights;
}

std::span<const uint8_t> symbolsOf(const Bytes& bytes, size_t from, size_t count) {
    return std::span<const uint8_t>(bytes).subspan(2 * from, 2 * count);
}

struct Split {
    const char* what;
    size_t symbols;    // of the whole input
    size_t firstPart;  // symbols of the first block, or of the first counts added
};

void PrintTo(const Split& split, std::ostream* os) {
    *os << split.what;
}

class SymbolCountsSplits : public testing::TestWithParam<Split> {};

TEST_P(SymbolCountsSplits, BlocksGiveTheCountsOfTheWhole) {
    const Split split = GetParam();
    const Bytes bytes = widePairs(split.symbols, 7);
    SymbolCounts counts(true);
    counts.add(symbolsOf(bytes, 0, split.firstPart));
    counts.add(symbolsOf(bytes, split.firstPart, split.symbols - split.firstPart));
    EXPECT_EQ(listed(counts), expected(bytes));
    EXPECT_EQ(counts.inputBytes(), static_cast<int64_t>(bytes.size()));
}

TEST_P(SymbolCountsSplits, CountsAddedGiveTheCountsOfTheWhole) {
    const Split split = GetParam();
    const Bytes bytes = widePairs(split.symbols, 11);
    for (const bool firstIntoSecond : {false, true}) {
        SymbolCounts first(true);
        SymbolCounts second(true);
        first.add(symbolsOf(bytes, 0, split.firstPart));
        second.add(symbolsOf(bytes, split.firstPart, split.symbols - split.firstPart));
        SymbolCounts& total = firstIntoSecond ? second : first;
        total.add(firstIntoSecond ? first : second);
        EXPECT_EQ(listed(total), expected(bytes)) << (firstIntoSecond ? "first into second" : "");
    }
}

// The list holds 4096 symbols at most.
INSTANTIATE_TEST_SUITE_P(Wide, SymbolCountsSplits,
                         testing::Values(Split{"both few", 3000, 1000},
                                         Split{"together just a list", 4096, 4000},
                                         Split{"together one too many", 4097, 4000},
                                         Split{"the first many, the rest few", 9000, 8000},
                                         Split{"the first few, the rest many", 9000, 10},
                                         Split{"both many", 20000, 10000}),
                         [](const testing::TestParamInfo<Split>& info) {
                             std::string name = info.param.what;
                             for (char& c : name) {
                                 c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
                             }
                             return name;
                         });

TEST(SymbolCounts, OddWideInputKeepsItsLastByteAside) {
    SymbolCounts counts(true);
    counts.add(Bytes{0x01, 0x02, 0x01, 0x02, 0x7F});
    EXPECT_EQ(listed(counts), (Weights{{0x0201, 2}}));
    EXPECT_EQ(counts.trailingByte(), 0x7F);
}

TEST(SymbolCounts, NarrowListsEachByteValue) {
    SymbolCounts counts(false);
    counts.add(Bytes{'b', 'a', 'b', 0xFF, 'b'});
    EXPECT_EQ(listed(counts), (Weights{{'a', 1}, {'b', 3}, {0xFF, 1}}));
}

}  // namespace

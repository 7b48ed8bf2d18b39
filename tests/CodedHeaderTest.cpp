#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <vector>

#include "decode/CodedHeader.h"
#include "format/DecodeError.h"
#include "support/BitWriter.h"
#include "support/DecodeBytes.h"

using namespace quorle::detail;

namespace {

CodedHeader headerOf(const std::vector<uint8_t>& bytes) {
    BitInputFile input(std::make_unique<MemorySource>(bytes));
    return readHeader(input);
}

std::optional<int32_t> headerError(const std::vector<uint8_t>& bytes) {
    try {
        headerOf(bytes);
    } catch (const DecodeError& error) {
        return error.code;
    }
    return std::nullopt;
}

std::vector<LeafEntry> firstLeaves(const CodedHeader& header, int32_t count) {
    return {header.leaves.entries.begin(), header.leaves.entries.begin() + count};
}

}  // namespace

TEST(CodedHeader, WorkedExample) {
    const CodedHeader header =
        headerOf({0x00, 0x01, 0x00, 0x00, 0x00, 0x02, 0x02, 0x61, 0x01, 0x62, 0x02});
    EXPECT_EQ(header.flags, 0);
    EXPECT_EQ(header.trailingByte, -1);
    EXPECT_EQ(header.symbolCount, 2);
    EXPECT_EQ(header.leaves.capacity(), NARROW_LEAF_CAPACITY);
    EXPECT_EQ(firstLeaves(header, 4),
              (std::vector<LeafEntry>{{'a', 1}, {'b', 2}, {END_SYMBOL, 2}, {0, 0}}));
}

TEST(CodedHeader, EndIndexZeroPushesTheFirstEntryToSlotOne) {
    const CodedHeader header =
        headerOf({0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x01, 0x61, 0x02, 0x62, 0x02});
    EXPECT_EQ(firstLeaves(header, 3),
              (std::vector<LeafEntry>{{END_SYMBOL, 1}, {'a', 2}, {'b', 2}}));
}

TEST(CodedHeader, TrailingByteShiftsLaterFieldsAndUpperFlagBitsAreIgnored) {
    const CodedHeader header =
        headerOf({0xF4, 0x7A, 0x01, 0x00, 0x00, 0x00, 0x02, 0x02, 0x61, 0x01, 0x62, 0x02});
    EXPECT_EQ(header.flags & 0x0F, TRAILING_BYTE);
    EXPECT_EQ(header.trailingByte, 0x7A);
    EXPECT_EQ(firstLeaves(header, 3),
              (std::vector<LeafEntry>{{'a', 1}, {'b', 2}, {END_SYMBOL, 2}}));
}

TEST(CodedHeader, WideFieldsAndLongCount) {
    BitWriter out;
    out.put(LONG_LENGTHS | LONG_COUNT | WIDE_SYMBOLS, 8);  // flags
    out.put(299, 16);                                      // N - 1: 300 entries
    out.put(300, 32);                                      // endIndex: after the last entry
    out.put(300, 16);                                      // endLength
    for (uint64_t i = 0; i < 300; ++i) {
        out.put(0x4100 + i, 16);  // symbol
        out.put(i + 1, 16);       // length
    }
    const CodedHeader header = headerOf(out.bytes());
    EXPECT_EQ(header.leaves.capacity(), WIDE_LEAF_CAPACITY);
    EXPECT_EQ(header.symbolCount, 300);
    EXPECT_EQ(header.leaves[0].symbol, 0x4100);
    EXPECT_EQ(header.leaves[299].symbol, 0x4100 + 299);
    EXPECT_EQ(header.leaves[299].length, 300);
    EXPECT_EQ(header.leaves[300].symbol, END_SYMBOL);
}

// Each check fires at the field that breaks the leaf list, as it is read.
struct BadHeader {
    const char* what;
    std::vector<uint8_t> bytes;
    std::optional<int32_t> error;
};

void PrintTo(const BadHeader& param, std::ostream* os) {
    *os << param.what;
}

class CodedHeaderLimits : public testing::TestWithParam<BadHeader> {};

TEST_P(CodedHeaderLimits, RejectedAtTheField) {
    EXPECT_EQ(headerError(GetParam().bytes), GetParam().error) << GetParam().what;
    const DecodeResult result = decodeBytes(GetParam().bytes);
    if (GetParam().error) {
        EXPECT_TRUE(result.output.empty());  // nothing is written for a rejected header
    }
}

INSTANTIATE_TEST_SUITE_P(
    Fields, CodedHeaderLimits,
    testing::Values(
        BadHeader{"257 entries do not fit 257 slots with the end leaf",
                  {LONG_COUNT, 0x01, 0x00},
                  NO_SUCH_CODE},
        BadHeader{"256 entries fit", {LONG_COUNT, 0x00, 0xFF}, INPUT_EXHAUSTED},
        BadHeader{
            "65536 wide entries fit", {LONG_COUNT | WIDE_SYMBOLS, 0xFF, 0xFF}, INPUT_EXHAUSTED},
        BadHeader{"endIndex negative", {0x00, 0x01, 0x80, 0x00, 0x00, 0x00}, NO_SUCH_CODE},
        BadHeader{"endIndex at the capacity", {0x00, 0x01, 0x00, 0x00, 0x01, 0x01}, NO_SUCH_CODE},
        BadHeader{"endIndex inside the capacity, beyond N",
                  {0x00, 0x01, 0x00, 0x00, 0x01, 0x00},
                  INPUT_EXHAUSTED},
        BadHeader{"endLength zero", {0x00, 0x01, 0x00, 0x00, 0x00, 0x02, 0x00}, NO_SUCH_CODE},
        BadHeader{"file ends inside the count", {LONG_COUNT, 0x01}, INPUT_EXHAUSTED},
        BadHeader{"file ends inside an entry",
                  {0x00, 0x01, 0x00, 0x00, 0x00, 0x02, 0x02, 0x61},
                  INPUT_EXHAUSTED}));

TEST(CodedHeader, EntriesWithZeroLengthAreTheRebuildsToJudge) {
    // Zero lengths are read as they stand; only a rebuild that reaches them fails.
    EXPECT_EQ(headerError({0x00, 0x01, 0x00, 0x00, 0x00, 0x02, 0x02, 0x61, 0x00, 0x62, 0x00}),
              std::nullopt);
}

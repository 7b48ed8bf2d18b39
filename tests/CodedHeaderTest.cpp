/*
 * Feeds header bytes to readHeader through an in-memory source and compares the fields and the
 * leaf list it returns. That list holds the file's symbols in order with the end-of-data entry
 * inserted at endIndex, so it uses one slot more than symbolCount. Damaged files take the same
 * path, but there the code of the DecodeError is compared, or its absence when the damage lies
 * beyond the header.
 */
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <vector>

#include "decode/CodedHeader.h"
#include "format/DecodeError.h"
#include "support/BitWriter.h"
#include "support/DecodeInMemory.h"
#include "support/Examples.h"

using namespace quorle::detail;

namespace {

CodedHeader headerOf(const std::vector<uint8_t>& bytes) {
    BitInput input(std::make_unique<MemorySource>(bytes));
    return readHeader(input);
}

// Gives nullopt when the header is accepted. Only a DecodeError is turned into its code; another
// exception passes through and fails the test.
std::optional<int32_t> headerError(const std::vector<uint8_t>& bytes) {
    try {
        headerOf(bytes);
    } catch (const DecodeError& error) {
        return error.code;
    }
    return std::nullopt;
}

// The count has to include the end entry and must stay within the list's capacity, as nothing here
// checks it.
std::vector<LeafEntry> firstLeaves(const CodedHeader& header, int32_t count) {
    return {header.leaves.entries.begin(), header.leaves.entries.begin() + count};
}

}  // namespace

TEST(CodedHeader, WorkedExample) {
    const CodedHeader header = headerOf(WORKED_HEADER);
    EXPECT_EQ(header.flags, 0);
    EXPECT_EQ(header.trailingByte, -1);
    EXPECT_EQ(header.symbolCount, 2);
    EXPECT_EQ(header.leaves.capacity(), NARROW_LEAF_CAPACITY);
    // Two symbols and the end entry fill three slots; the fourth shows that the slot after them is
    // zero.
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
    // Only the low four bits of 0xF4 are compared, which leave 0x4. The byte 0x7A then comes
    // before the count byte 0x01.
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
    // Symbols from 0x4100 and lengths up to 300 need the 16-bit fields; one read at 8 bits would
    // misplace every field after it.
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

// Each check fires at the field that breaks the leaf list, as it is read: a
// header damaged at a field ends right after it. Zero lengths, and lengths
// that cannot close a tree, are read as they stand: only a rebuild that
// reaches them fails. Nothing is written for a rejected header.
class CodedHeaderDamaged : public testing::TestWithParam<DamagedFile> {};

TEST_P(CodedHeaderDamaged, RejectedAtTheFieldOrReadAsItStands) {
    const DamagedFile& file = GetParam();
    if (file.part == DamagedPart::HEADER) {
        EXPECT_EQ(headerError(file.bytes), file.error);
        EXPECT_TRUE(decodeBytes(file.bytes).output.empty());
    } else {
        // readHeader has to accept these bytes, since their error only appears once decoding goes
        // past the header.
        EXPECT_EQ(headerError(file.bytes), std::nullopt);
    }
}

INSTANTIATE_TEST_SUITE_P(DamagedFiles, CodedHeaderDamaged, testing::ValuesIn(damagedFiles()),
                         [](const auto& info) { return testNameOf(info.param.name); });

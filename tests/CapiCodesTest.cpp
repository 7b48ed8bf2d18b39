// The header and the codes through the C interface: quorle_read_header,
// quorle_list_codes and quorle_list_codes_callbacks.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "quorle/quorle.h"
#include "support/ByteCallbacks.h"
#include "support/CodedFile.h"
#include "support/Examples.h"

using namespace quorle::detail;

namespace {

using Bytes = std::vector<uint8_t>;

struct Listed {
    int32_t index;
    int32_t symbol;
    std::string code;

    bool operator==(const Listed&) const = default;
};

void PrintTo(const Listed& entry, std::ostream* os) {
    *os << entry.index << ":" << entry.symbol << ":" << entry.code;
}

// Gathers what the listing hands out; stops after `stopAfter` leaves.
struct Listing {
    std::vector<Listed> leaves;
    size_t stopAfter = SIZE_MAX;

    static int take(void* context, int32_t index, int32_t symbol, const char* code, size_t length) {
        auto& self = *static_cast<Listing*>(context);
        self.leaves.push_back({index, symbol, std::string(code, length)});
        return self.leaves.size() >= self.stopAfter ? 1 : 0;
    }
};

// A read callback over `bytes`, then endless zeros, counting what it gives.
// It fails past `failAfter` bytes, so that reading too far shows as an error.
struct ZeroTailReader {
    Bytes bytes;
    size_t failAfter = SIZE_MAX;
    size_t given = 0;

    static ptrdiff_t read(void* context, void* buffer, size_t capacity) {
        auto& self = *static_cast<ZeroTailReader*>(context);
        if (self.given >= self.failAfter) {
            return -1;
        }
        const size_t count = std::min(capacity, self.failAfter - self.given);
        auto* out = static_cast<uint8_t*>(buffer);
        for (size_t i = 0; i < count; ++i) {
            const size_t at = self.given + i;
            out[i] = at < self.bytes.size() ? self.bytes[at] : 0;
        }
        self.given += count;
        return static_cast<ptrdiff_t>(count);
    }
};

ptrdiff_t failRead(void*, void*, size_t) {
    return -1;
}

}  // namespace

TEST(CapiHeader, WorkedExampleFields) {
    quorle_header header{};
    int error = 12345;
    ASSERT_EQ(quorle_read_header(WORKED_HEADER.data(), WORKED_HEADER.size(), &header, &error),
              QUORLE_OK);
    EXPECT_EQ(error, QUORLE_ERROR_NONE);
    EXPECT_EQ(header.flags, 0u);
    EXPECT_EQ(header.trailing_byte, -1);
    EXPECT_EQ(header.symbol_count, 2u);
    EXPECT_EQ(header.end_index, 2);
    EXPECT_EQ(header.end_length, 2u);
    EXPECT_EQ(header.leaf_count, 3u);
    EXPECT_EQ(header.deepest_code, 2u);
    EXPECT_EQ(header.end_in_tree, 1);
    EXPECT_EQ(header.header_bits, 88u);
}

TEST(CapiHeader, TrailingByteUpperFlagsAndTheBodyAfterIt) {
    // The worked tree with a trailing byte 0x7A and unused upper flag bits,
    // followed by a body the header reader must not take for header fields.
    const Bytes file{0xF4, 0x7A, 0x01, 0x00, 0x00, 0x00, 0x02, 0x02,
                     0x61, 0x01, 0x62, 0x02, 0x58, 0xFF, 0xFF};
    quorle_header header{};
    ASSERT_EQ(quorle_read_header(file.data(), file.size(), &header, nullptr), QUORLE_OK);
    EXPECT_EQ(header.flags, 0xF4u);
    EXPECT_EQ(header.trailing_byte, 0x7A);
    EXPECT_EQ(header.leaf_count, 3u);
    EXPECT_EQ(header.header_bits, 96u);
}

TEST(CapiHeader, EndLeafOutsideTheTree) {
    // Lengths 1, 1 complete the tree before the end-of-data leaf is reached.
    const Bytes file{0x00, 0x01, 0x00, 0x00, 0x00, 0x02, 0x01, 0x61, 0x01, 0x62, 0x01};
    quorle_header header{};
    ASSERT_EQ(quorle_read_header(file.data(), file.size(), &header, nullptr), QUORLE_OK);
    EXPECT_EQ(header.leaf_count, 2u);
    EXPECT_EQ(header.deepest_code, 1u);
    EXPECT_EQ(header.end_in_tree, 0);
}

// Every way in gives the same status and error for a header that is damaged
// or describes no tree (reading the header rebuilds the tree, to count its
// leaves): the damaged files but those damaged in the body only, and an
// empty input.
namespace {

std::vector<DamagedFile> badHeaders() {
    std::vector<DamagedFile> bad{
        {"empty", {}, DamagedPart::HEADER, QUORLE_ERROR_INPUT_EXHAUSTED, {}}};
    for (const DamagedFile& file : damagedFiles()) {
        if (file.part != DamagedPart::BODY) {
            bad.push_back(file);
        }
    }
    return bad;
}

class CapiHeaderRejects : public testing::TestWithParam<DamagedFile> {};

}  // namespace

TEST_P(CapiHeaderRejects, ThroughEveryEntryPoint) {
    const DamagedFile& bad = GetParam();
    quorle_header header{};
    int error = QUORLE_ERROR_NONE;
    EXPECT_EQ(quorle_read_header(bad.bytes.data(), bad.bytes.size(), &header, &error),
              QUORLE_ERROR);
    EXPECT_EQ(error, bad.error);

    Listing listing;
    error = QUORLE_ERROR_NONE;
    EXPECT_EQ(quorle_list_codes(bad.bytes.data(), bad.bytes.size(), &header, Listing::take,
                                &listing, &error),
              QUORLE_ERROR);
    EXPECT_EQ(error, bad.error);

    ByteReader stream{bad.bytes};
    error = QUORLE_ERROR_NONE;
    EXPECT_EQ(quorle_list_codes_callbacks(ByteReader::read, &stream, &header, Listing::take,
                                          &listing, &error),
              QUORLE_ERROR);
    EXPECT_EQ(error, bad.error);
    EXPECT_TRUE(listing.leaves.empty());
}

INSTANTIATE_TEST_SUITE_P(Cases, CapiHeaderRejects, testing::ValuesIn(badHeaders()),
                         [](const auto& info) { return testNameOf(info.param.name); });

TEST(CapiCodes, WorkedExampleInTreeOrder) {
    Listing listing;
    quorle_header header{};
    int error = 12345;
    ASSERT_EQ(quorle_list_codes(WORKED_HEADER.data(), WORKED_HEADER.size(), &header, Listing::take,
                                &listing, &error),
              QUORLE_OK);
    EXPECT_EQ(error, QUORLE_ERROR_NONE);
    EXPECT_EQ(header.leaf_count, 3u);
    EXPECT_EQ(listing.leaves,
              (std::vector<Listed>{{0, 'a', "0"}, {1, 'b', "10"}, {2, QUORLE_END_SYMBOL, "11"}}));
}

TEST(CapiCodes, NonZeroReturnStopsTheListing) {
    Listing listing;
    listing.stopAfter = 2;
    EXPECT_EQ(quorle_list_codes(WORKED_HEADER.data(), WORKED_HEADER.size(), nullptr, Listing::take,
                                &listing, nullptr),
              QUORLE_OK);
    EXPECT_EQ(listing.leaves.size(), 2u);
}

TEST(CapiCodes, DeepestChainHasEveryLength) {
    const Bytes file = codedFile(deepestChain(), {});
    // Lengths only: the codes hold about 2 GB of characters, listed in slices.
    std::vector<size_t> lengths;
    const quorle_code_fn take = [](void* context, int32_t index, int32_t, const char*,
                                   size_t length) {
        auto& seen = *static_cast<std::vector<size_t>*>(context);
        if (static_cast<size_t>(index) != seen.size()) {
            return 1;  // out of order: stop, and let the count show it
        }
        seen.push_back(length);
        return 0;
    };
    ASSERT_EQ(quorle_list_codes(file.data(), file.size(), nullptr, take, &lengths, nullptr),
              QUORLE_OK);
    ASSERT_EQ(lengths.size(), 65536u);
    for (size_t k = 0; k < 65535; ++k) {
        ASSERT_EQ(lengths[k], k + 1) << "leaf " << k;
    }
    EXPECT_EQ(lengths[65535], 65535u);
}

TEST(CapiCodes, CallbacksReadNoFurtherThanABlockPastTheHeader) {
    // The worked header, then zeros without end: a listing that reads on
    // past the header meets the reader's failure.
    ZeroTailReader reader{WORKED_HEADER, 1024 * 1024};
    Listing listing;
    quorle_header header{};
    ASSERT_EQ(quorle_list_codes_callbacks(ZeroTailReader::read, &reader, &header, Listing::take,
                                          &listing, nullptr),
              QUORLE_OK);
    EXPECT_EQ(listing.leaves.size(), 3u);
    EXPECT_LE(reader.given, WORKED_HEADER.size() + 4096);

    // The widest header: 65536 entries of 32 bits after its fixed fields.
    CodedLayout wide;
    wide.flags = QUORLE_WIDE_SYMBOLS | QUORLE_LONG_COUNT | QUORLE_LONG_LENGTHS;
    wide.leaves = widestTreeLeaves();
    const Bytes headerOnly = codedFile(wide, {}, false);
    ZeroTailReader wideReader{headerOnly, 1024 * 1024};
    Listing wideListing;
    ASSERT_EQ(quorle_list_codes_callbacks(ZeroTailReader::read, &wideReader, &header, Listing::take,
                                          &wideListing, nullptr),
              QUORLE_OK);
    EXPECT_EQ(wideListing.leaves.size(), 65537u);
    EXPECT_EQ(header.header_bits, 72u + 65536u * 32u);  // no trailing byte
    EXPECT_LE(wideReader.given, headerOnly.size() + 4096);
}

TEST(CapiCodes, FailingReadIsAReadError) {
    Listing listing;
    int error = 12345;
    EXPECT_EQ(
        quorle_list_codes_callbacks(failRead, nullptr, nullptr, Listing::take, &listing, &error),
        QUORLE_READ_ERROR);
    EXPECT_EQ(error, QUORLE_ERROR_NONE);

    // A read that fails inside the header, after the first bytes came.
    ZeroTailReader reader{WORKED_HEADER, 5};
    EXPECT_EQ(quorle_list_codes_callbacks(ZeroTailReader::read, &reader, nullptr, Listing::take,
                                          &listing, &error),
              QUORLE_READ_ERROR);
    EXPECT_TRUE(listing.leaves.empty());
}

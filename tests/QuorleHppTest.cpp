// The C++ header over the C interface: readHeader, forEachCode and encode,
// with their errors. (Its decoding is tested in QuorleHppDecodeTest.cpp.)
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "quorle/quorle.hpp"
#include "support/DecodeInMemory.h"
#include "support/Examples.h"

using namespace quorle::detail;

namespace {

// std::byte takes no implicit conversion from int, so each value is cast; this lets a test write a
// header as plain numbers from 0 to 255.
std::vector<std::byte> bytes(std::initializer_list<int> values) {
    std::vector<std::byte> out;
    for (int value : values) {
        out.push_back(static_cast<std::byte>(value));
    }
    return out;
}

// The worked example's header, as the C++ header takes bytes.
const std::vector<std::byte> WORKED_HEADER_BYTES(
    reinterpret_cast<const std::byte*>(WORKED_HEADER.data()),
    reinterpret_cast<const std::byte*>(WORKED_HEADER.data()) + WORKED_HEADER.size());

// Turns the C++ header's bytes into the uint8_t vector that decodeBytes takes, so coded output can
// be checked by a decoder other than the one in quorle.hpp.
std::vector<uint8_t> asUnsigned(const std::vector<std::byte>& in) {
    std::vector<uint8_t> out;
    for (std::byte b : in) {
        out.push_back(static_cast<uint8_t>(b));
    }
    return out;
}

}  // namespace

// The three leaves are the two symbols plus the end-of-data code, which has a leaf of its own when
// end_in_tree is 1.
TEST(QuorleHpp, ReadHeader) {
    const quorle::Header header = quorle::readHeader(WORKED_HEADER_BYTES);
    EXPECT_EQ(header.symbol_count, 2u);
    EXPECT_EQ(header.leaf_count, 3u);
    EXPECT_EQ(header.end_in_tree, 1);
}

TEST(QuorleHpp, DamagedHeaderThrowsItsCode) {
    // One byte short of the full header, so reading runs out of input before the header is
    // complete.
    const std::vector<std::byte> cut(WORKED_HEADER_BYTES.begin(), WORKED_HEADER_BYTES.end() - 1);
    for (const auto& [file, code] :
         {std::pair{cut, quorle::DataError::inputExhausted},
          std::pair{bytes({0x00, 0x01, 0x80, 0x00, 0x00, 0x00}), quorle::DataError::noSuchCode}}) {
        try {
            quorle::readHeader(file);
            // Reached only when readHeader returns normally; without it, a damaged header that was
            // accepted would pass unnoticed.
            ADD_FAILURE() << "no exception for code " << static_cast<int>(code);
        } catch (const quorle::Error& error) {
            // Both headers give the same status, so only code() tells the two kinds of damage
            // apart, and what() must carry the sentence for that code.
            EXPECT_EQ(error.status(), QUORLE_ERROR);
            EXPECT_EQ(error.code(), code);
            EXPECT_EQ(std::string(error.what()),
                      std::string("quorle: ") + quorle_error_string(static_cast<int>(code)));
        }
        // The same bytes must make forEachCode throw as well, whatever its callback does.
        EXPECT_THROW(quorle::forEachCode(file, [](int32_t, int32_t, std::string_view) {}),
                     quorle::Error);
    }
}

TEST(QuorleHpp, ForEachCodeInTreeOrder) {
    std::string listing;
    const quorle::Header header = quorle::forEachCode(
        WORKED_HEADER_BYTES, [&](int32_t index, int32_t symbol, std::string_view code) {
            // Each entry reads index:symbol:code, so 1:98:10 is the second leaf, the symbol 'b',
            // reached by bits 1 then 0. The end-of-data code is listed as symbol -1.
            listing += std::to_string(index) + ":" + std::to_string(symbol) + ":" +
                       std::string(code) + " ";
        });
    EXPECT_EQ(listing, "0:97:0 1:98:10 2:-1:11 ");
    EXPECT_EQ(header.deepest_code, 2u);
}

TEST(QuorleHpp, ForEachCodeStopsOnFalseAndPassesExceptionsOn) {
    int calls = 0;
    // The callback returns true on the first call (1 < 2) and false on the second, so the last of
    // the three codes is never visited. Callbacks that return nothing, as in the test above, visit
    // them all.
    quorle::forEachCode(WORKED_HEADER_BYTES,
                        [&](int32_t, int32_t, std::string_view) { return ++calls < 2; });
    EXPECT_EQ(calls, 2);

    // An exception from the first callback must reach the caller and end the walk, leaving the
    // count at 1.
    calls = 0;
    EXPECT_THROW(quorle::forEachCode(WORKED_HEADER_BYTES,
                                     [&](int32_t, int32_t, std::string_view) {
                                         ++calls;
                                         throw std::runtime_error("stop");
                                     }),
                 std::runtime_error);
    EXPECT_EQ(calls, 1);
}

TEST(QuorleHpp, EncodeRoundTrips) {
    // The text has 41 bytes, so wide coding sees 20 two-byte symbols and one byte left over, which
    // must survive the round trip too.
    const std::string text = "an odd-length text, coded narrow and wide";
    const std::vector<std::byte> input(
        reinterpret_cast<const std::byte*>(text.data()),
        reinterpret_cast<const std::byte*>(text.data()) + text.size());
    for (bool wide : {false, true}) {
        const std::vector<std::byte> coded = quorle::encode(input, wide);
        EXPECT_EQ(quorle::readHeader(coded).flags & QUORLE_WIDE_SYMBOLS,
                  wide ? QUORLE_WIDE_SYMBOLS : 0u);
        const DecodeResult decoded = decodeBytes(asUnsigned(coded));
        EXPECT_EQ(decoded.error, std::nullopt);
        EXPECT_EQ(decoded.output, std::vector<uint8_t>(text.begin(), text.end()));
    }
    // Empty input gives empty output, with no header, even when wide symbols are asked for.
    EXPECT_TRUE(quorle::encode({}, true).empty());
}

TEST(QuorleHpp, EveryStatusHasItsOwnSentence) {
    std::set<std::string> sentences;
    // Relies on the statuses being consecutive, with QUORLE_INPUT_CHANGED the last; the value
    // after it has to give "unknown status". A failed insert means that two statuses share a
    // sentence.
    for (int status = QUORLE_OK; status <= QUORLE_INPUT_CHANGED; ++status) {
        const std::string sentence = quorle_status_string(static_cast<quorle_status>(status));
        EXPECT_NE(sentence, "unknown status") << status;
        EXPECT_TRUE(sentences.insert(sentence).second) << status << ": " << sentence;
    }
    EXPECT_STREQ(quorle_status_string(QUORLE_OUT_OF_MEMORY), "out of memory");
    EXPECT_STREQ(quorle_status_string(static_cast<quorle_status>(QUORLE_INPUT_CHANGED + 1)),
                 "unknown status");
    // quorle::Error says the status, or for the data's error the error.
    EXPECT_STREQ(quorle::Error(QUORLE_READ_ERROR, QUORLE_ERROR_NONE).what(),
                 "quorle: reading failed");
    // A code is present only alongside QUORLE_ERROR here; a failed write has a status but no data
    // error, so code() is empty.
    const quorle::Error dataError(QUORLE_ERROR, QUORLE_ERROR_INPUT_EXHAUSTED);
    EXPECT_EQ(dataError.code(), quorle::DataError::inputExhausted);
    EXPECT_EQ(quorle::Error(QUORLE_WRITE_ERROR, QUORLE_ERROR_NONE).code(), std::nullopt);
}

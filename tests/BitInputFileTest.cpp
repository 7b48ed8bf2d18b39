/*
 * Checks that BitInput turns a byte source into bits and fields, highest bit first, and reports
 * the end of the data as a DecodeError. Most tests wrap a byte vector in a MemorySource, read
 * known values and then use exhaustionCode to prove that no bit is left. TrickleSource covers the
 * other kind of input, whose size is not known in advance.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "decode/BitInput.h"
#include "format/DecodeError.h"

using namespace quorle::detail;

namespace {

BitInput inMemory(const std::vector<uint8_t>& bytes) {
    return BitInput(std::make_unique<MemorySource>(bytes));
}

// Tries to read one more bit: -1 means a bit was still there, and that bit is now consumed, so
// this belongs after the expected reads.
int32_t exhaustionCode(BitInput& input) {
    try {
        input.readBit();
    } catch (const DecodeError& error) {
        return error.code;
    }
    return -1;
}

// A source that hands out one byte per read, like a slow pipe, and has no size.
class TrickleSource final : public ByteSource {
  public:
    explicit TrickleSource(std::vector<uint8_t> bytes) : bytes(std::move(bytes)) {}
    // Ignores the requested length and writes a single byte, so a caller must cope with short
    // reads; 0 marks the end.
    size_t read(uint8_t* destination, size_t) override {
        if (next == bytes.size()) {
            return 0;
        }
        *destination = bytes[next++];
        return 1;
    }
    std::optional<int64_t> size() const override { return std::nullopt; }

  private:
    std::vector<uint8_t> bytes;
    size_t next = 0;
};

}  // namespace

TEST(BitInputFile, BitsComeMostSignificantFirst) {
    const std::vector<uint8_t> bytes{0xA5};
    BitInput input = inMemory(bytes);
    std::vector<int32_t> bits;
    for (int i = 0; i < 8; ++i) {
        bits.push_back(input.readBit());
    }
    EXPECT_EQ(bits, (std::vector<int32_t>{1, 0, 1, 0, 0, 1, 0, 1}));
    EXPECT_EQ(exhaustionCode(input), INPUT_EXHAUSTED);
}

TEST(BitInputFile, ReadBitsAcrossBytes) {
    const std::vector<uint8_t> bytes{0xA5, 0x12, 0x34, 0xFF, 0x1A, 0x80, 0x00, 0x00, 0x01};
    BitInput input = inMemory(bytes);
    EXPECT_EQ(input.readBits(8), 165u);
    EXPECT_EQ(input.readBits(16), 0x1234u);
    EXPECT_EQ(input.readBits(8), 0xFFu);  // bytes that end text streams elsewhere are data here
    EXPECT_EQ(input.readBits(8), 0x1Au);
    // The widest field here, with its top bit set; it ends the 72 bits of the nine bytes.
    EXPECT_EQ(input.readBits(32), 0x80000001u);
    EXPECT_EQ(exhaustionCode(input), INPUT_EXHAUSTED);
}

TEST(BitInputFile, FieldsNeedNoAlignment) {
    const std::vector<uint8_t> bytes{0b1011'0011, 0b1100'0000};
    BitInput input = inMemory(bytes);
    EXPECT_EQ(input.readBits(3), 0b101u);
    // Five bits, 10011, finish the first byte and three, 110, come from the second.
    EXPECT_EQ(input.readBits(8), 0b1001'1110u);
}

TEST(BitInputFile, EmptyInput) {
    const std::vector<uint8_t> bytes;
    BitInput input = inMemory(bytes);
    EXPECT_TRUE(input.isEmpty());
    EXPECT_EQ(input.byteCount(), 0);
    EXPECT_EQ(exhaustionCode(input), INPUT_EXHAUSTED);
}

TEST(BitInputFile, StreamIsCountedToItsEnd) {
    BitInput input(std::make_unique<TrickleSource>(std::vector<uint8_t>{1, 2, 3, 4, 5}));
    EXPECT_FALSE(input.isEmpty());
    EXPECT_EQ(input.readBits(16), 0x0102u);
    // Only two bytes were read as bits, yet the count covers all five.
    EXPECT_EQ(input.byteCount(), 5);
}

TEST(BitInputFile, BlocksLargerThanTheBufferReadThrough) {
    std::vector<uint8_t> bytes(600 * 1024);
    for (size_t i = 0; i < bytes.size(); ++i) {
        // The cast keeps the low eight bits: i = 37 gives 259, stored as 3.
        bytes[i] = static_cast<uint8_t>(i * 7);
    }
    BitInput input = inMemory(bytes);
    for (size_t i = 0; i < bytes.size(); ++i) {
        ASSERT_EQ(input.readBits(8), bytes[i]) << "at byte " << i;
    }
    EXPECT_EQ(exhaustionCode(input), INPUT_EXHAUSTED);
    EXPECT_EQ(input.byteCount(), static_cast<int64_t>(bytes.size()));
}

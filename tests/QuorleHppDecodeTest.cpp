// The C++ header's decoding: quorle::decode and quorle::Decoder, each
// compared with the decoder run in memory on the same bytes.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <optional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "quorle/quorle.hpp"
#include "support/DecodeInMemory.h"

using namespace quorle::detail;

namespace {

std::vector<std::byte> asBytes(const std::vector<uint8_t>& in) {
    std::vector<std::byte> out;
    for (uint8_t b : in) {
        out.push_back(static_cast<std::byte>(b));
    }
    return out;
}

std::vector<uint8_t> asUnsigned(std::span<const std::byte> in) {
    std::vector<uint8_t> out;
    for (std::byte b : in) {
        out.push_back(static_cast<uint8_t>(b));
    }
    return out;
}

std::vector<std::byte> codedText(const std::string& text, bool wide) {
    const std::vector<uint8_t> plain(text.begin(), text.end());
    return quorle::encode(asBytes(plain), wide);
}

// A coded file, a copy cut inside its body, and one cut inside its header.
std::vector<std::vector<std::byte>> files() {
    const std::vector<std::byte> whole = codedText("a text to code, and to cut", false);
    const std::vector<std::byte> wide = codedText("an odd-length text, wide", true);
    return {whole, wide, {whole.begin(), whole.end() - 3}, {whole.begin(), whole.begin() + 5}, {}};
}

void expectAsInMemory(const std::vector<std::byte>& file, const std::vector<uint8_t>& bytes,
                      std::optional<quorle::DataError> error) {
    const DecodeResult reference = decodeBytes(asUnsigned(file));
    EXPECT_EQ(bytes, reference.output);
    ASSERT_EQ(error.has_value(), reference.error.has_value());
    if (error) {
        EXPECT_EQ(static_cast<int>(*error), *reference.error);
    }
}

}  // namespace

TEST(QuorleHppDecode, WholeBuffers) {
    for (const auto& file : files()) {
        const quorle::Decoded decoded = quorle::decode(file);
        expectAsInMemory(file, asUnsigned(decoded.bytes), decoded.error);
        EXPECT_LE(decoded.consumed, file.size());
        if (!decoded.error) {
            EXPECT_EQ(decoded.consumed, file.size());
        }
    }
}

TEST(QuorleHppDecode, ReusedDecoder) {
    quorle::Decoder decoder;
    for (int round = 0; round < 2; ++round) {
        for (const auto& file : files()) {
            const quorle::Decoded decoded = decoder.decode(file);
            expectAsInMemory(file, asUnsigned(decoded.bytes), decoded.error);
        }
    }
    quorle::Decoder moved = std::move(decoder);
    std::vector<std::byte> room(1);
    const quorle::Result result = moved.decode(room, files()[0]);
    EXPECT_EQ(result.status, QUORLE_NEED_OUTPUT);
    EXPECT_EQ(result.written, 1u);
}

TEST(QuorleHppDecode, StreamingOneByteAtATime) {
    for (const auto& file : files()) {
        quorle::Decoder decoder;
        std::vector<uint8_t> bytes;
        std::span<const std::byte> in(file);
        quorle::Result step;
        for (;;) {
            std::byte out[1];
            const std::span<const std::byte> chunk = in.first(std::min<size_t>(1, in.size()));
            step = decoder.run(out, chunk, chunk.size() == in.size());
            in = in.subspan(step.consumed);
            if (step.written > 0) {
                bytes.push_back(static_cast<uint8_t>(out[0]));
            }
            if (step.status != QUORLE_NEED_INPUT && step.status != QUORLE_NEED_OUTPUT) {
                break;
            }
        }
        EXPECT_TRUE(step.status == QUORLE_OK || step.status == QUORLE_ERROR);
        EXPECT_EQ(step.error, decoder.error());
        expectAsInMemory(file, bytes, step.error);
    }
}

namespace {

// The bytes of this process resident in memory now.
size_t residentBytes() {
    std::ifstream statm("/proc/self/statm");
    size_t total = 0;
    size_t resident = 0;
    statm >> total >> resident;
    return resident * static_cast<size_t>(sysconf(_SC_PAGESIZE));
}

// Bytes of ThreadSanitizer's shadow for each byte of memory touched.
#if defined(__SANITIZE_THREAD__)
constexpr size_t THREAD_SHADOW_BYTES = 4;
#else
constexpr size_t THREAD_SHADOW_BYTES = 0;
#endif

}  // namespace

TEST(QuorleHppDecode, TouchesTheBytesWrittenNotTheBound) {
    // Half the bytes 'a', on a one-bit code, the rest spread over 128 values
    // on eight bits: 4.5 bits a byte, where the bound allows a byte a bit.
    std::mt19937 random(22);
    std::vector<std::byte> text(size_t{16} << 20);
    for (std::byte& b : text) {
        b = static_cast<std::byte>(random() % 2 == 0 ? 'a' : 128 + random() % 128);
    }
    const std::vector<std::byte> coded = quorle::encode(text);
    const size_t bound = quorle_decode_bound(coded.data(), coded.size());
    ASSERT_GT(bound, text.size() * 4);

    const size_t before = residentBytes();
    const quorle::Decoded decoded = quorle::decode(coded);
    const size_t grown = residentBytes() - std::min(before, residentBytes());
    ASSERT_TRUE(decoded.bytes == text);
    // The output, and room for the sanitizer's shadow of the reservation
    // (an eighth of it under AddressSanitizer; ThreadSanitizer shadows each
    // byte written with four) and the decoder's buffers; far below the bound
    // and its shadow.
    EXPECT_LT(grown, text.size() * (2 + THREAD_SHADOW_BYTES) + bound / 8) << "bound " << bound;
}

// The encoder on threads must write the one-thread encoder's file, bit for
// bit. Chunks of a few symbols make small inputs cross many chunks, so that
// chunks start and end at every bit of a byte, hold one symbol, or hold only
// the end-of-data code and the trailing byte.
#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "encode/EncodeStream.h"
#include "encode/ParallelEncode.h"
#include "encode/TwoPassSource.h"
#include "support/DecodeInMemory.h"

using namespace quorle::detail;

namespace {

using Bytes = std::vector<uint8_t>;

// How a copying source is read: in order only, as a pipe or a callback is,
// or at any place from any thread, as a file is.
enum class Reading { IN_ORDER, ANYWHERE };

// A source that copies each block into the encoder's buffer, and whose second
// pass may read other bytes.
class CopyingSource final : public TwoPassSource {
  public:
    explicit CopyingSource(Bytes first, Bytes second = {}, Reading reading = Reading::IN_ORDER)
        : passes{std::move(first), std::move(second)}, reading(reading) {
        if (passes[1].empty()) {
            passes[1] = passes[0];
        }
    }

    std::span<const uint8_t> readBlock(std::span<uint8_t> buffer) override {
        const std::span<const uint8_t> block = copy(position, buffer);
        position += block.size();
        return block;
    }
    void rewind() override {
        pass = 1;
        position = 0;
    }
    std::optional<uint64_t> length() const override {
        return reading == Reading::ANYWHERE ? std::optional<uint64_t>(passes[0].size())
                                            : std::nullopt;
    }
    std::span<const uint8_t> readAt(uint64_t offset, std::span<uint8_t> buffer) override {
        return copy(offset, buffer);
    }

  private:
    std::span<const uint8_t> copy(uint64_t offset, std::span<uint8_t> buffer) const {
        const Bytes& bytes = passes[pass];
        const size_t from = std::min<uint64_t>(offset, bytes.size());
        const size_t count = std::min(buffer.size(), bytes.size() - from);
        if (count > 0) {
            std::memcpy(buffer.data(), bytes.data() + from, count);
        }
        return buffer.first(count);
    }

    Bytes passes[2];
    Reading reading;
    int pass = 0;  // changed only between the passes
    size_t position = 0;
};

Bytes withLastByte(Bytes bytes, uint8_t last) {
    bytes.push_back(last);
    return bytes;
}

Bytes encodeAlone(const Bytes& input, bool wide) {
    MemoryTwoPassSource source(input);
    VectorSink sink;
    encodeStream(source, wide, sink);
    return sink.data;
}

Bytes encodeOnThreads(TwoPassSource& source, bool wide, unsigned threads,
                      const EncodeChunking& chunking) {
    VectorSink sink;
    const EncodeSummary summary = encodeStream(source, wide, sink, threads, chunking);
    EXPECT_EQ(summary.outputBytes, static_cast<int64_t>(sink.data.size()));
    return sink.data;
}

// Bytes over `distinct` values, uniform or skewed (each value about half as
// frequent as the one before, for codes of many lengths).
Bytes randomInput(std::mt19937& random, size_t size, uint32_t distinct, bool skewed) {
    std::geometric_distribution<uint32_t> rank(0.5);
    Bytes bytes(size);
    for (uint8_t& byte : bytes) {
        const uint32_t value = skewed ? rank(random) : static_cast<uint32_t>(random());
        byte = static_cast<uint8_t>(value % distinct * 37);
    }
    return bytes;
}

struct Shape {
    const char* what;
    unsigned threads;
    EncodeChunking chunking;
};

void PrintTo(const Shape& shape, std::ostream* os) {
    *os << shape.what;
}

class ParallelEncodeShapes : public testing::TestWithParam<Shape> {};

// Random sizes (odd and even), alphabets and skews, narrow and wide, from a
// memory source and from ones that copy, for each shape of the run.
TEST_P(ParallelEncodeShapes, WritesTheOneThreadFile) {
    const Shape& shape = GetParam();
    std::mt19937 random(shape.threads * 1000 + static_cast<uint32_t>(shape.chunking.chunkSymbols));
    // Each chunk is handed from thread to thread: sizes in chunks, not bytes.
    const size_t chunks = 200;
    const size_t most =
        shape.chunking.chunkSymbols == 0 ? 3000 : chunks * shape.chunking.chunkSymbols;
    for (int round = 0; round < 40; ++round) {
        const bool wide = round % 2 == 1;
        const size_t size = random() % (round < 20 ? 40 : most);
        const Bytes input =
            randomInput(random, size, static_cast<uint32_t>(1 + random() % 200), round % 3 == 0);
        const Bytes expected = encodeAlone(input, wide);
        SCOPED_TRACE(testing::Message() << size << " bytes" << (wide ? ", wide" : ""));

        MemoryTwoPassSource memory(input);
        EXPECT_EQ(encodeOnThreads(memory, wide, shape.threads, shape.chunking), expected);
        CopyingSource anywhere(input, {}, Reading::ANYWHERE);
        EXPECT_EQ(encodeOnThreads(anywhere, wide, shape.threads, shape.chunking), expected);
        CopyingSource copying(input);
        const Bytes coded = encodeOnThreads(copying, wide, shape.threads, shape.chunking);
        ASSERT_EQ(coded, expected);
        if (round % 10 == 0) {
            const DecodeResult decoded = decodeBytes(coded);
            EXPECT_EQ(decoded.error, std::nullopt);
            EXPECT_EQ(decoded.output, input);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Shapes, ParallelEncodeShapes,
    testing::Values(Shape{"2 threads, chunks of one symbol, one slot", 2, {1, 1}},
                    Shape{"3 threads, chunks of one symbol", 3, {1, 0}},
                    Shape{"2 threads, chunks of 3 symbols, 2 slots", 2, {3, 2}},
                    Shape{"4 threads, chunks of 7 symbols", 4, {7, 0}},
                    Shape{"4 threads, chunks of 7 symbols read 2 at a time", 4, {7, 0, 2}},
                    Shape{"8 threads, chunks of 64 symbols, 3 slots", 8, {64, 3}},
                    Shape{"8 threads, chunks of 64 symbols read 5 at a time", 8, {64, 0, 5}},
                    Shape{"8 threads, chunks of 1000 symbols", 8, {1000, 0}},
                    Shape{"8 threads, the usual chunks", 8, {0, 0}}));

// Where the last chunk holds no symbol: only the end-of-data code, and with
// wide symbols the trailing byte.
TEST(ParallelEncode, LastChunkWithOnlyTheEndCode) {
    const Bytes even(12, 'e');  // 12 narrow symbols, 6 wide: chunks of 3 symbols divide both
    Bytes odd = even;
    odd.push_back(0x51);
    for (const auto& [input, wide] : {std::pair{even, false}, {odd, true}, {Bytes{0x51}, true}}) {
        CopyingSource source(input);
        EXPECT_EQ(encodeOnThreads(source, wide, 3, {3, 0}), encodeAlone(input, wide));
    }
}

// Chunks of 1 MiB, read whole or in pieces.
TEST(ParallelEncode, LargeInputOverManyUsualChunks) {
    std::mt19937 random(4);
    Bytes input = randomInput(random, (5 << 20) + 3, 90, true);
    for (const bool wide : {false, true}) {
        for (const Reading reading : {Reading::IN_ORDER, Reading::ANYWHERE}) {
            CopyingSource source(input, {}, reading);
            EXPECT_EQ(encodeOnThreads(source, wide, 8, {}), encodeAlone(input, wide));
        }
    }
}

// A chunk of values rare in the whole input, among a mass of other values:
// their codes are longer than the 9 bits a byte the slots keep room for.
TEST(ParallelEncode, ChunkWhoseCodesOutgrowTheirRoom) {
    Bytes input;
    for (size_t k = 0; k < 30000; ++k) {
        input.push_back(static_cast<uint8_t>(k % 128));  // codes of 7 or 8 bits
    }
    for (size_t k = 0; k < 1000; ++k) {
        input.push_back(static_cast<uint8_t>(128 + k % 127));  // about 12 bits
    }
    const Bytes expected = encodeAlone(input, false);
    ASSERT_GT(expected.size(), 30000 * 7 / 8 + 1000 * 9 / 8 + 64);  // the mass takes 7 bits or more
    for (const Reading reading : {Reading::IN_ORDER, Reading::ANYWHERE}) {
        CopyingSource source(input, {}, reading);
        EXPECT_EQ(encodeOnThreads(source, false, 4, {1000, 0}), expected);
    }
}

struct Change {
    const char* what;
    Bytes first;
    Bytes second;
    bool wide;
};

void PrintTo(const Change& change, std::ostream* os) {
    *os << change.what;
}

class ParallelEncodeInputChanged : public testing::TestWithParam<Change> {};

// On threads too, read in order or anywhere, whatever chunk or piece of a
// chunk the change falls in; the last chunk is never written then.
TEST_P(ParallelEncodeInputChanged, IsNeverCodedAsIfItHadNot) {
    const Change& change = GetParam();
    const Bytes whole = encodeAlone(change.first, change.wide);
    for (const Reading reading : {Reading::IN_ORDER, Reading::ANYWHERE}) {
        for (const EncodeChunking chunking : {EncodeChunking{1, 2}, EncodeChunking{2, 2},
                                              EncodeChunking{5, 2}, EncodeChunking{5, 2, 2}}) {
            CopyingSource source(change.first, change.second, reading);
            VectorSink sink;
            EXPECT_THROW(encodeStream(source, change.wide, sink, 3, chunking), InputChanged)
                << "chunks of " << chunking.chunkSymbols << ", pieces of " << chunking.pieceSymbols
                << (reading == Reading::ANYWHERE ? ", anywhere" : "");
            EXPECT_LT(sink.data.size(), whole.size());
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Inputs, ParallelEncodeInputChanged,
    testing::Values(
        Change{"a value not counted", Bytes(20, 'a'), withLastByte(Bytes(19, 'a'), 'b'), false},
        Change{"a byte more", Bytes(20, 'a'), Bytes(21, 'a'), false},
        Change{"a byte fewer", Bytes(20, 'a'), Bytes(19, 'a'), false},
        Change{"the same bytes in another order",
               {'a', 'a', 'a', 'a', 'b', 'b', 'b', 'b', 'c', 'c', 'c', 'c'},
               {'c', 'c', 'c', 'c', 'b', 'b', 'b', 'b', 'a', 'a', 'a', 'a'},
               false},
        Change{"two pieces of a chunk swapped",
               {'a', 'a', 'b', 'b', 'c', 'd'},
               {'b', 'b', 'a', 'a', 'c', 'd'},
               false},
        Change{"another trailing byte", {1, 2, 1, 2, 1, 2, 3}, {1, 2, 1, 2, 1, 2, 4}, true}));

// A sink that fails at its `failAt`-th write, and takes none after it.
class FailingSink final : public ByteSink {
  public:
    explicit FailingSink(int failAt) : failAt(failAt) {}
    void write(const uint8_t*, size_t) override {
        EXPECT_LE(calls, failAt) << "written to after it failed";
        if (calls++ == failAt) {
            throw WriteError{};
        }
    }
    bool failed() const override { return false; }

  private:
    int failAt;
    int calls = 0;
};

TEST(ParallelEncode, FailedWriteStopsTheRun) {
    std::mt19937 random(9);
    const Bytes input = randomInput(random, 50000, 256, false);
    for (const int failAt : {0, 1, 5}) {
        CopyingSource source(input);
        FailingSink sink(failAt);
        EXPECT_THROW(encodeStream(source, false, sink, 4, {100, 0}), WriteError);
    }
}

}  // namespace

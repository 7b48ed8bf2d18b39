// The encoder in memory: every coded file goes back through the decoder, and
// its size is checked against the optimal code for the input's counts.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <queue>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "decode/CodedHeader.h"
#include "encode/BitOutput.h"
#include "encode/BodyEncoder.h"
#include "encode/CanonicalLayout.h"
#include "encode/ChunkBits.h"
#include "encode/CodeLengths.h"
#include "encode/EncodePlan.h"
#include "encode/EncodeStream.h"
#include "encode/HeaderWriter.h"
#include "encode/ParallelEncode.h"
#include "encode/TwoPassSource.h"
#include "support/DecodeInMemory.h"

using namespace quorle::detail;

namespace {

using Bytes = std::vector<uint8_t>;

Bytes encodeBytes(const Bytes& input, bool wide) {
    MemoryTwoPassSource source(input);
    VectorSink sink;
    const EncodeSummary summary = encodeStream(source, wide, sink);
    EXPECT_EQ(summary.inputBytes, static_cast<int64_t>(input.size()));
    EXPECT_EQ(summary.outputBytes, static_cast<int64_t>(sink.data.size()));
    return sink.data;
}

// The cost in bits of an optimal prefix code over `weights`: the sum of the
// weights of every merged node, the classic way, with no code lengths at all.
uint64_t optimalCost(std::vector<uint64_t> weights) {
    std::priority_queue<uint64_t, std::vector<uint64_t>, std::greater<>> queue(weights.begin(),
                                                                               weights.end());
    uint64_t cost = 0;
    while (queue.size() > 1) {
        const uint64_t a = queue.top();
        queue.pop();
        const uint64_t b = queue.top();
        queue.pop();
        cost += a + b;
        queue.push(a + b);
    }
    return cost;
}

// The size of the smallest coded file for `input`: the header with one entry
// per distinct symbol (at least one), then the optimal body with the end
// code, whose leaf weighs 1, padded to a byte.
size_t optimalCodedSize(const Bytes& input, bool wide) {
    if (input.empty()) {
        return 0;
    }
    std::map<uint32_t, uint64_t> counts;
    const size_t symbolBytes = wide ? 2 : 1;
    for (size_t i = 0; i + symbolBytes <= input.size(); i += symbolBytes) {
        ++counts[wide ? static_cast<uint32_t>(input[i] | input[i + 1] << 8) : input[i]];
    }
    std::vector<uint64_t> weights{1};
    for (auto [symbol, count] : counts) {
        weights.push_back(count);
    }
    if (counts.empty()) {
        weights.push_back(0);
    }
    const uint64_t n = weights.size() - 1;
    const bool trailing = wide && input.size() % 2 == 1;
    const uint64_t countBits = n - 1 > 255 ? 16 : 8;
    const uint64_t entryBits = wide ? 16 + 8 : 8 + 8;
    const uint64_t headerBits = 8 + (trailing ? 8u : 0u) + countBits + 32 + 8 + n * entryBits;
    return static_cast<size_t>((headerBits + optimalCost(weights) + 7) / 8);
}

Bytes textLike(size_t size) {
    static const char* const WORDS[] = {
        "the", "sea",   "was", "so",   "still", "that", "stars", "lay",  "on",   "it",   "and",
        "I",   "could", "not", "tell", "which", "of",   "them",  "were", "real", "lamp", "log"};
    std::mt19937 random(7);
    std::geometric_distribution<size_t> pick(0.2);
    Bytes text;
    while (text.size() < size) {
        const std::string word = WORDS[pick(random) % std::size(WORDS)];
        text.insert(text.end(), word.begin(), word.end());
        text.push_back(random() % 12 == 0 ? '\n' : ' ');
    }
    text.resize(size);
    return text;
}

Bytes randomBytes(size_t size, uint32_t seed) {
    std::mt19937 random(seed);
    Bytes bytes(size);
    for (uint8_t& byte : bytes) {
        byte = static_cast<uint8_t>(random());
    }
    return bytes;
}

Bytes skewed(size_t size) {
    std::mt19937 random(3);
    std::geometric_distribution<int> pick(0.3);
    Bytes bytes(size);
    for (uint8_t& byte : bytes) {
        byte = static_cast<uint8_t>('A' + std::min(pick(random), 60));
    }
    return bytes;
}

// Symbol k occurs Fibonacci(k + 1) times: the most lopsided tree, one level per symbol.
Bytes fibonacciLike(int symbols) {
    Bytes bytes;
    uint64_t a = 1, b = 1;
    for (int k = 0; k < symbols; ++k) {
        bytes.insert(bytes.end(), a, static_cast<uint8_t>(k));
        a = std::exchange(b, a + b);
    }
    std::shuffle(bytes.begin(), bytes.end(), std::mt19937(5));
    return bytes;
}

Bytes everyByteOnce() {
    Bytes bytes(256);
    for (size_t i = 0; i < 256; ++i) {
        bytes[i] = static_cast<uint8_t>(255 - i);
    }
    return bytes;
}

// Inputs are made in the test that uses them, not when the suite is listed.
struct RoundTrip {
    const char* what;
    std::function<Bytes()> input;
    bool wide;
    uint8_t flags;  // the flags the coded file must choose
};

void PrintTo(const RoundTrip& param, std::ostream* os) {
    *os << param.what;
}

class EncodeRoundTrip : public testing::TestWithParam<RoundTrip> {};

TEST_P(EncodeRoundTrip, DecodesBackToTheInput) {
    const RoundTrip& param = GetParam();
    const Bytes input = param.input();
    const Bytes coded = encodeBytes(input, param.wide);
    const DecodeResult decoded = decodeBytes(coded);
    EXPECT_EQ(decoded.error, std::nullopt);
    EXPECT_TRUE(decoded.output == input)
        << "decoded " << decoded.output.size() << " of " << input.size() << " bytes";
    if (!input.empty()) {
        EXPECT_EQ(coded.at(0), param.flags);
    }
}

TEST_P(EncodeRoundTrip, SizeIsTheOptimalCodesSize) {
    const RoundTrip& param = GetParam();
    const Bytes input = param.input();
    EXPECT_EQ(encodeBytes(input, param.wide).size(), optimalCodedSize(input, param.wide));
}

TEST_P(EncodeRoundTrip, SameInputSameFile) {
    const Bytes input = GetParam().input();
    EXPECT_EQ(encodeBytes(input, GetParam().wide), encodeBytes(input, GetParam().wide));
}

Bytes wideSymbols(size_t count, uint32_t distinct) {
    std::mt19937 random(11);
    Bytes bytes;
    for (size_t i = 0; i < count; ++i) {
        const auto symbol = static_cast<uint32_t>(random() % distinct * 257 + 1);
        bytes.push_back(static_cast<uint8_t>(symbol));
        bytes.push_back(static_cast<uint8_t>(symbol >> 8));
    }
    return bytes;
}

Bytes withLastByte(Bytes bytes, uint8_t last) {
    bytes.push_back(last);
    return bytes;
}

// A text long enough to span several blocks of input.
Bytes longText(size_t size) {
    const Bytes part = textLike(100000);
    Bytes text;
    for (size_t i = 0; text.size() < size; ++i) {
        text.insert(text.end(), part.begin() + static_cast<ptrdiff_t>(i % 97), part.end());
    }
    text.resize(size);
    return text;
}

INSTANTIATE_TEST_SUITE_P(
    Inputs, EncodeRoundTrip,
    testing::Values(
        RoundTrip{"empty", [] { return Bytes{}; }, false, 0},
        RoundTrip{"one byte", [] { return Bytes{'x'}; }, false, 0},
        RoundTrip{"every byte value once", everyByteOnce, false, 0},
        RoundTrip{"one value many times", [] { return Bytes(100000, 'q'); }, false, 0},
        RoundTrip{"text", [] { return textLike(200000); }, false, 0},
        RoundTrip{"text over several blocks", [] { return longText(3 << 20); }, false, 0},
        RoundTrip{"random bytes", [] { return randomBytes(300000, 1); }, false, 0},
        RoundTrip{"skewed", [] { return skewed(200000); }, false, 0},
        RoundTrip{"fibonacci counts, codes 24 bits long", [] { return fibonacciLike(25); }, false,
                  0},
        RoundTrip{"wide, empty", [] { return Bytes{}; }, true, 0},
        RoundTrip{"wide, a single byte", [] { return Bytes{0x7A}; }, true,
                  TRAILING_BYTE | WIDE_SYMBOLS},
        RoundTrip{"wide, even length", [] { return wideSymbols(5000, 40); }, true, WIDE_SYMBOLS},
        RoundTrip{"wide, odd length", [] { return withLastByte(wideSymbols(5000, 40), 0xC3); },
                  true, TRAILING_BYTE | WIDE_SYMBOLS},
        RoundTrip{"wide, 256 distinct symbols", [] { return wideSymbols(20000, 256); }, true,
                  WIDE_SYMBOLS},
        RoundTrip{"wide, 257 distinct symbols", [] { return wideSymbols(20000, 257); }, true,
                  LONG_COUNT | WIDE_SYMBOLS},
        RoundTrip{"wide, random bytes of odd length", [] { return randomBytes(400001, 2); }, true,
                  LONG_COUNT | TRAILING_BYTE | WIDE_SYMBOLS},
        RoundTrip{"wide, text over several blocks, odd length",
                  [] { return longText((3 << 20) + 1); }, true, TRAILING_BYTE | WIDE_SYMBOLS}));

struct Golden {
    const char* what;
    Bytes input;
    bool wide;
    Bytes coded;
};

void PrintTo(const Golden& param, std::ostream* os) {
    *os << param.what;
}

class EncodeGolden : public testing::TestWithParam<Golden> {};

TEST_P(EncodeGolden, WritesExactlyTheseBytes) {
    EXPECT_EQ(encodeBytes(GetParam().input, GetParam().wide), GetParam().coded);
}

INSTANTIATE_TEST_SUITE_P(Inputs, EncodeGolden,
                         testing::Values(
                             // The symbol and the end-of-data leaf, one bit each, the end last.
                             Golden{"one distinct symbol",
                                    {'a', 'a', 'a'},
                                    false,
                                    {
                                        0x00,                    // flags
                                        0x00,                    // N - 1
                                        0x00, 0x00, 0x00, 0x01,  // endIndex
                                        0x01,                    // endLength
                                        0x61, 0x01,              // 'a', length 1
                                        0x10,                    // body: 0 0 0, end 1
                                    }},
                             // 'b' is the only code of length 1; 'a' and the end share length 2,
                             // the end after 'a'. Codes: b 0, a 10, end 11.
                             Golden{"end last among its length",
                                    {'a', 'b', 'b'},
                                    false,
                                    {
                                        0x00,                    // flags
                                        0x01,                    // N - 1
                                        0x00, 0x00, 0x00, 0x02,  // endIndex
                                        0x02,                    // endLength
                                        0x62, 0x01,              // 'b', length 1
                                        0x61, 0x02,              // 'a', length 2
                                        0x8C,                    // body: 10 0 0, end 11
                                    }},
                             // No whole symbol: one entry of weight 0 keeps N at least 1.
                             Golden{"wide, a single byte",
                                    {0x7A},
                                    true,
                                    {
                                        0x0C,  // flags: TRAILING_BYTE, WIDE_SYMBOLS
                                        0x7A,  // trailing byte
                                        0x00,  // N - 1
                                        0x00, 0x00, 0x00, 0x01,  // endIndex
                                        0x01,                    // endLength
                                        0x00, 0x00, 0x01,        // symbol 0, length 1
                                        0x80,                    // body: end 1
                                    }}));

TEST(CanonicalLayout, OrdersByLengthThenSymbolWithTheEndLastOfItsLength) {
    const CanonicalLayout layout =
        canonicalLayout({{'e', 4}, {'d', 4}, {END_SYMBOL, 3}, {'c', 3}, {'b', 1}, {'a', 3}});
    EXPECT_EQ(layout.leaves,
              (std::vector<LeafEntry>{
                  {'b', 1}, {'a', 3}, {'c', 3}, {END_SYMBOL, 3}, {'d', 4}, {'e', 4}}));
    EXPECT_EQ(layout.endIndex, 3);
    EXPECT_EQ(layout.maxLength, 4);
}

TEST(CodeLengths, FibonacciWeightsGiveAChainAsDeepAsTheLeavesAllow) {
    std::vector<uint64_t> weights;
    for (uint64_t a = 1, b = 1; weights.size() < 90; a = std::exchange(b, a + b)) {
        weights.push_back(a);
    }
    const std::vector<int32_t> lengths = codeLengths(weights);
    uint64_t cost = 0;
    for (size_t i = 0; i < weights.size(); ++i) {
        cost += weights[i] * static_cast<uint64_t>(lengths[i]);
    }
    EXPECT_EQ(cost, optimalCost(weights));
    EXPECT_EQ(*std::max_element(lengths.begin(), lengths.end()), 89);
    EXPECT_EQ(lengths.back(), 1);
}

// Keeps what a bit output hands over, and where it was.
struct HandOverSink final : ByteSink {
    void write(const uint8_t* bytes, size_t count) override {
        handed.emplace_back(bytes, count);
        data.insert(data.end(), bytes, bytes + count);
    }
    bool failed() const override { return false; }
    std::vector<std::pair<const uint8_t*, size_t>> handed;
    Bytes data;
};

// Values of every width, a 100-bit one among them, as a coder puts them.
void putValues(BitOutput& out) {
    std::mt19937 random(7);  // 32 bits a draw
    for (int k = 0; k < 300; ++k) {
        out.put(random(), static_cast<int32_t>(random() % 33));
        if (k % 97 == 0) {
            const std::vector<uint32_t> words(4, static_cast<uint32_t>(random()));
            out.putWords(words, 100);
        }
    }
    out.finish();
}

TEST(BitOutputInRoom, HandsOverTheRoomInPlaceThenBytesOfItsOwn) {
    VectorSink alone;
    BitOutput own(alone);
    putValues(own);
    // Rooms with no space for a reservation, a few, and enough for all.
    for (const size_t roomBytes : {BitOutput::SLACK + 1, size_t{40}, size_t{1000}, size_t{4096}}) {
        Bytes room(roomBytes, 0xA5);
        HandOverSink sink;
        BitOutput out(sink, room);
        putValues(out);
        EXPECT_EQ(sink.data, alone.data) << roomBytes;
        // What lies in the room comes first, from its start, without gaps.
        size_t inPlace = 0;
        for (const auto& [bytes, count] : sink.handed) {
            if (bytes >= room.data() && bytes < room.data() + room.size()) {
                EXPECT_EQ(bytes, room.data() + inPlace) << roomBytes;
                EXPECT_LE(inPlace + count, roomBytes - BitOutput::SLACK);
                inPlace += count;
            }
        }
        if (roomBytes == 4096) {
            EXPECT_EQ(inPlace, alone.data.size());  // no copy at all
        }
    }
}

// A chunk's bits take what is coded into their room in place, and what
// comes after it, in the room or in memory of their own.
TEST(BitOutputInRoom, ChunkBitsHoldWhatWasCodedIntoThem) {
    VectorSink alone;
    BitOutput own(alone);
    putValues(own);
    for (const size_t roomBytes : {BitOutput::SLACK + 1, size_t{40}, size_t{1000}, size_t{4096}}) {
        Bytes room(roomBytes);
        ChunkBits bits(room);
        ChunkSink sink;
        sink.target = &bits;
        BitOutput out(sink, bits.codingRoom());
        putValues(out);
        EXPECT_EQ(Bytes(bits.data(), bits.data() + bits.size()), alone.data) << roomBytes;
    }
}

// Codes a message with a layout given here, through the header writer and
// the body encoder, as the encoder would once it had planned that layout.
Bytes encodeWithLayout(std::vector<LeafEntry> leaves, const std::vector<int32_t>& message) {
    const EncodePlan plan = planForLayout(canonicalLayout(std::move(leaves)), false, -1);
    VectorSink sink;
    BitOutput out(sink);
    writeHeader(out, plan);
    const SymbolCodes codes(plan);
    BodyEncoder body(codes);
    Bytes bytes(message.begin(), message.end());
    body.encode(bytes, out);
    EXPECT_FALSE(body.sawUnplannedInput());
    body.finish(out);
    out.finish();
    return sink.data;
}

// The same on threads, in chunks of a few symbols: the long codes fall in
// many chunks and across their edges.
void expectTheSameOnThreads(std::vector<LeafEntry> leaves, const std::vector<int32_t>& message,
                            const Bytes& coded) {
    const EncodePlan plan = planForLayout(canonicalLayout(std::move(leaves)), false, -1);
    const Bytes bytes(message.begin(), message.end());
    for (const auto& [threads, chunkSymbols] : {std::pair{2u, 1u}, {3u, 5u}, {8u, 64u}}) {
        MemoryTwoPassSource source(bytes);
        ParallelEncoder encoder(source, false, threads, {.chunkSymbols = chunkSymbols});
        const CountedInput counted = encoder.count();
        source.rewind();
        VectorSink sink;
        EXPECT_EQ(encoder.code(plan, counted, sink), static_cast<int64_t>(coded.size()));
        EXPECT_EQ(sink.data, coded) << threads << " threads, chunks of " << chunkSymbols;
    }
}

// Codes longer than the 64-bit buffer take the slow path, word by word.
TEST(EncodeLongCodes, CodesUpTo89BitsDecode) {
    std::vector<uint64_t> weights;
    for (uint64_t a = 1, b = 1; weights.size() < 90; a = std::exchange(b, a + b)) {
        weights.push_back(a);
    }
    const std::vector<int32_t> lengths = codeLengths(weights);
    std::vector<LeafEntry> leaves{{END_SYMBOL, lengths[0]}};
    std::vector<int32_t> message;
    for (int32_t symbol = 0; symbol < 89; ++symbol) {
        leaves.push_back({symbol, lengths[static_cast<size_t>(symbol) + 1]});
        message.insert(message.end(), {symbol, 88 - symbol, symbol});
    }
    const Bytes coded = encodeWithLayout(leaves, message);
    EXPECT_EQ(coded.at(0), 0x00);
    expectTheSameOnThreads(leaves, message, coded);
    const DecodeResult decoded = decodeBytes(coded);
    EXPECT_EQ(decoded.error, std::nullopt);
    EXPECT_EQ(decoded.output, Bytes(message.begin(), message.end()));
}

// Every byte value on a chain 256 levels deep: lengths past 255 need 16 bits.
TEST(EncodeLongCodes, LengthsPast255UseLongLengths) {
    std::vector<LeafEntry> leaves{{END_SYMBOL, 256}};
    std::vector<int32_t> message;
    for (int32_t symbol = 0; symbol < 256; ++symbol) {
        leaves.push_back({symbol, symbol + 1});
        message.push_back(255 - symbol);
        message.push_back(symbol);
    }
    const Bytes coded = encodeWithLayout(leaves, message);
    EXPECT_EQ(coded.at(0), LONG_LENGTHS);
    expectTheSameOnThreads(leaves, message, coded);
    const DecodeResult decoded = decodeBytes(coded);
    EXPECT_EQ(decoded.error, std::nullopt);
    EXPECT_EQ(decoded.output, Bytes(message.begin(), message.end()));
}

// A source whose second pass reads something else than its first.
class ChangingSource final : public TwoPassSource {
  public:
    ChangingSource(Bytes first, Bytes second) : passes{std::move(first), std::move(second)} {}
    std::span<const uint8_t> readBlock(std::span<uint8_t> buffer) override {
        return inner.readBlock(buffer);
    }
    void rewind() override { inner = MemoryTwoPassSource(passes[1]); }

  private:
    Bytes passes[2];
    MemoryTwoPassSource inner{passes[0]};
};

struct Change {
    const char* what;
    Bytes first;
    Bytes second;
    bool wide;
};

void PrintTo(const Change& param, std::ostream* os) {
    *os << param.what;
}

class EncodeInputChanged : public testing::TestWithParam<Change> {};

TEST_P(EncodeInputChanged, IsNeverCodedAsIfItHadNot) {
    ChangingSource source(GetParam().first, GetParam().second);
    VectorSink sink;
    EXPECT_THROW(encodeStream(source, GetParam().wide, sink), InputChanged);
}

INSTANTIATE_TEST_SUITE_P(
    Inputs, EncodeInputChanged,
    testing::Values(Change{"a value not counted", {'a', 'b', 'b'}, {'a', 'b', 'c'}, false},
                    Change{"a byte more", {'a', 'b', 'b'}, {'a', 'b', 'b', 'b'}, false},
                    Change{"a byte fewer", {'a', 'b', 'b'}, {'a', 'b'}, false},
                    Change{"another trailing byte", {1, 2, 3}, {1, 2, 4}, true},
                    Change{"a pair not counted", {1, 2, 1, 2}, {1, 2, 2, 1}, true},
                    Change{"the same bytes in another order", {1, 1, 2, 2}, {2, 2, 1, 1}, false},
                    Change{"the same pairs in another order", {1, 2, 3, 4}, {3, 4, 1, 2}, true}));

}  // namespace

// Encoding through the C interface: quorle_encode_bound, quorle_encode and
// quorle_encode_callbacks, each coded file decoded back by the decoder.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <optional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "quorle/quorle.h"
#include "support/DecodeInMemory.h"

using namespace quorle::detail;

namespace {

using Bytes = std::vector<uint8_t>;

// The generator is seeded by the caller, and the standard fixes the sequence of std::mt19937, so
// one seed gives the same bytes on each run. The cast keeps the low 8 bits of a 32-bit draw.
Bytes randomBytes(size_t count, uint32_t seed) {
    std::mt19937 random(seed);
    Bytes bytes(count);
    for (uint8_t& byte : bytes) {
        byte = static_cast<uint8_t>(random());
    }
    return bytes;
}

// Mostly one value, with rarer ones at halving rates: deep, lopsided codes.
Bytes skewedBytes(size_t count) {
    std::mt19937 random(7);
    // With p = 0.5, rank k comes with probability 1/2^(k+1): 0 for about half the bytes, 1 for a
    // quarter, 2 for an eighth.
    std::geometric_distribution<int> rank(0.5);
    Bytes bytes(count);
    for (uint8_t& byte : bytes) {
        // Ranks have no upper limit, so they are capped before the cast; without the cap a rank of
        // 256 would wrap to 0.
        byte = static_cast<uint8_t>(std::min(rank(random), 255));
    }
    return bytes;
}

Bytes everyByteValue() {
    Bytes bytes(256);
    for (size_t value = 0; value < 256; ++value) {
        bytes[value] = static_cast<uint8_t>(value);
    }
    return bytes;
}

// Every 16-bit value once, low byte first, and an odd byte after them.
Bytes everyWideValueAndOneMore() {
    Bytes bytes;
    // The counter is wider than 16 bits because a uint16_t would wrap to 0 before reaching 65536
    // and the loop would not end.
    for (uint32_t value = 0; value < 65536; ++value) {
        bytes.push_back(static_cast<uint8_t>(value));
        bytes.push_back(static_cast<uint8_t>(value >> 8));
    }
    // This makes the length 131073, so in wide mode one byte is left over after the 65536 pairs.
    bytes.push_back(0x5A);
    return bytes;
}

Bytes text(const std::string& s) {
    return {s.begin(), s.end()};
}

// One named case, used both as the parameter of the round-trip suite and in the loop of the
// threaded test.
struct Input {
    const char* what;
    Bytes bytes;
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name in place of a dump
// of the struct.
void PrintTo(const Input& input, std::ostream* os) {
    *os << input.what;
}

std::vector<Input> inputs() {
    return {
        {"empty", {}},
        {"one byte", {0x41}},
        {"two equal bytes", {0x00, 0x00}},
        {"text", text("abracadabra, a text with repeats in it\n")},
        {"every byte value", everyByteValue()},
        {"random, odd length", randomBytes(100001, 1)},
        {"skewed", skewedBytes(50000)},
        {"every 16-bit value and an odd byte", everyWideValueAndOneMore()},
    };
}

// Codes `input` into a buffer of the bound's size and checks it stays within.
Bytes encodeWithinBound(const Bytes& input, int wide) {
    const size_t bound = quorle_encode_bound(input.size(), wide);
    Bytes coded(bound);
    // Starts at a value that fails the bound check below, so a call that never stores a length is
    // noticed.
    size_t written = SIZE_MAX;
    const quorle_status status =
        quorle_encode(coded.data(), coded.size(), input.data(), input.size(), wide, &written);
    EXPECT_EQ(status, QUORLE_OK);
    EXPECT_LE(written, bound);
    // EXPECT does not stop the function, so after a failed check `written` may still be huge; the
    // cap keeps resize from trying to grow to it.
    coded.resize(std::min(written, bound));
    return coded;
}

// A two-pass input over callbacks that gives at most `chunk` bytes a read;
// the second pass reads `second` when it is set.
struct CallbackInput {
    Bytes first{};
    std::optional<Bytes> second{};
    // Keeps reads short even when the caller offers more room, so the encoder has to go on reading
    // until it gets 0.
    size_t chunk = 1000;
    bool rewindFails = false;
    bool readFails = false;
    // Offset within the current pass; rewind sets it back to 0.
    size_t position = 0;
    // Counts the attempts, failed ones included, and also tells pass() which bytes to serve.
    int rewinds = 0;

    // The first rewind switches to `second` if it is set; otherwise the same bytes are served
    // again, as an unchanged input would be.
    const Bytes& pass() const { return rewinds > 0 && second ? *second : first; }

    static ptrdiff_t read(void* context, void* buffer, size_t capacity) {
        auto& self = *static_cast<CallbackInput*>(context);
        if (self.readFails) {
            return -1;
        }
        const Bytes& bytes = self.pass();
        // At the end of the pass the count is 0, which tells the encoder that the input is over:
        // 2500 bytes with a chunk of 1000 come as 1000, 1000, 500, 0. The subtraction cannot wrap,
        // because the position never passes the end and goes back to 0 when a shorter second pass
        // takes over.
        const size_t count = std::min({capacity, self.chunk, bytes.size() - self.position});
        // An empty vector may have a null data pointer, which memcpy must not be given even for 0
        // bytes.
        if (count > 0) {
            std::memcpy(buffer, bytes.data() + self.position, count);
        }
        self.position += count;
        return static_cast<ptrdiff_t>(count);
    }

    static int rewind(void* context) {
        auto& self = *static_cast<CallbackInput*>(context);
        // Counted before the result is chosen, so a test can see that a failing rewind was tried.
        ++self.rewinds;
        self.position = 0;
        return self.rewindFails ? -1 : 0;
    }
};

// A write callback into memory that fails from its `failAt`-th call on.
struct CallbackOutput {
    Bytes bytes{};
    int calls = 0;
    // Counted from 0: a value of 1 takes the first write and refuses the second, while -1 matches
    // no call.
    int failAt = -1;

    static int write(void* context, const void* data, size_t size) {
        auto& self = *static_cast<CallbackOutput*>(context);
        // The refused call is counted too but adds nothing to `bytes`, so after a failure `calls`
        // is one more than the writes taken.
        if (self.calls++ == self.failAt) {
            return -1;
        }
        const auto* begin = static_cast<const uint8_t*>(data);
        self.bytes.insert(self.bytes.end(), begin, begin + size);
        return 0;
    }
};

// The positional read function over a CallbackInput's first pass, from any
// thread: it touches nothing but the bytes.
ptrdiff_t readAt(void* context, void* buffer, size_t capacity, uint64_t offset) {
    const Bytes& bytes = static_cast<const CallbackInput*>(context)->first;
    // An offset past the end is pulled back to the end, so the read gives 0 bytes instead of
    // running off the vector.
    const size_t from = std::min<uint64_t>(offset, bytes.size());
    // A request for more than 777777 bytes comes back short, so the caller must ask for the rest
    // at a later offset.
    const size_t count = std::min({capacity, bytes.size() - from, size_t{777777}});
    if (count > 0) {
        std::memcpy(buffer, bytes.data() + from, count);
    }
    return static_cast<ptrdiff_t>(count);
}

// Both byte counts are optional; the defaults pass null for a test that does not look at them.
quorle_status encodeThroughCallbacks(CallbackInput& input, int wide, CallbackOutput& output,
                                     uint64_t* inputBytes = nullptr,
                                     uint64_t* outputBytes = nullptr) {
    return quorle_encode_callbacks(CallbackInput::read, CallbackInput::rewind, &input, wide,
                                   CallbackOutput::write, &output, inputBytes, outputBytes);
}

}  // namespace

class CapiEncodeRoundTrip : public testing::TestWithParam<Input> {};

TEST_P(CapiEncodeRoundTrip, DecodesBackWithinTheBound) {
    const Bytes& input = GetParam().bytes;
    for (int wide : {0, 1}) {
        SCOPED_TRACE(wide ? "wide" : "narrow");
        const Bytes coded = encodeWithinBound(input, wide);
        // Checked apart from the round trip, which would not by itself show whether an empty input
        // had produced a header.
        EXPECT_EQ(coded.empty(), input.empty());  // an empty input gives no bytes
        const DecodeResult decoded = decodeBytes(coded);
        EXPECT_EQ(decoded.error, std::nullopt);
        EXPECT_EQ(decoded.output, input);
    }
}

TEST_P(CapiEncodeRoundTrip, CallbacksGiveTheBufferCallsBytes) {
    const Bytes& input = GetParam().bytes;
    for (int wide : {0, 1}) {
        SCOPED_TRACE(wide ? "wide" : "narrow");
        // Reads of an odd size: a wide pass must still be cut into whole pairs.
        CallbackInput source{.first = input, .chunk = 999};
        CallbackOutput sink;
        uint64_t inputBytes = 0;
        uint64_t outputBytes = 0;
        ASSERT_EQ(encodeThroughCallbacks(source, wide, sink, &inputBytes, &outputBytes), QUORLE_OK);
        // The buffer call serves as the reference, so the way the input is cut into reads must not
        // change a byte of the result.
        EXPECT_EQ(sink.bytes, encodeWithinBound(input, wide));
        EXPECT_EQ(inputBytes, input.size());
        EXPECT_EQ(outputBytes, sink.bytes.size());
    }
}

// No name generator is given, so the cases are numbered, and PrintTo supplies the readable name in
// the output.
INSTANTIATE_TEST_SUITE_P(Inputs, CapiEncodeRoundTrip, testing::ValuesIn(inputs()));

TEST(CapiEncode, TooSmallABufferNeedsOutput) {
    const Bytes input = randomBytes(600000, 2);  // more than the encoder buffers at once
    for (int wide : {0, 1}) {
        const Bytes coded = encodeWithinBound(input, wide);
        // One byte short of the real coded size, not of the bound, so the call has to fail however
        // close the output comes to fitting.
        Bytes room(coded.size() - 1);
        size_t written = SIZE_MAX;
        EXPECT_EQ(
            quorle_encode(room.data(), room.size(), input.data(), input.size(), wide, &written),
            QUORLE_NEED_OUTPUT);
        EXPECT_EQ(written, 0u);
        // A null buffer of size 0 counts as one with no room, not as an invalid argument.
        EXPECT_EQ(quorle_encode(nullptr, 0, input.data(), 1, wide, &written), QUORLE_NEED_OUTPUT);

        // Success here shows that the encoder asks for the actual coded size and not for the
        // larger bound. The failed call may have left bytes in `room`, so the comparison also
        // needs them overwritten.
        room.resize(coded.size());  // exactly enough
        ASSERT_EQ(
            quorle_encode(room.data(), room.size(), input.data(), input.size(), wide, &written),
            QUORLE_OK);
        EXPECT_EQ(room, coded);
    }
}

TEST(CapiEncode, BoundSaturates) {
    // A bound above the input size cannot be represented here; it has to stick at SIZE_MAX, since
    // a wrapped, small value would lead a caller to allocate too little.
    EXPECT_EQ(quorle_encode_bound(SIZE_MAX, 0), SIZE_MAX);
    EXPECT_EQ(quorle_encode_bound(SIZE_MAX, 1), SIZE_MAX);
    EXPECT_EQ(quorle_encode_bound(0, 0), 0u);
}

TEST(CapiEncodeCallbacks, FailingRewindIsAReadError) {
    CallbackInput source{.first = text("two passes"), .rewindFails = true};
    CallbackOutput sink;
    EXPECT_EQ(encodeThroughCallbacks(source, 0, sink), QUORLE_READ_ERROR);
    EXPECT_EQ(source.rewinds, 1);
    // The coded bytes depend on counts from the whole first pass, and nothing may go out before
    // the second pass can start.
    EXPECT_TRUE(sink.bytes.empty());
}

TEST(CapiEncodeCallbacks, FailingReadIsAReadError) {
    CallbackInput source{.first = text("two passes"), .readFails = true};
    CallbackOutput sink;
    EXPECT_EQ(encodeThroughCallbacks(source, 0, sink), QUORLE_READ_ERROR);
    EXPECT_EQ(sink.calls, 0);
}

TEST(CapiEncodeCallbacks, FailingWriteStopsTheWriting) {
    CallbackInput source{.first = randomBytes(2000000, 3)};  // several blocks of output
    CallbackOutput sink{.failAt = 1};
    uint64_t outputBytes = 0;
    EXPECT_EQ(encodeThroughCallbacks(source, 0, sink, nullptr, &outputBytes), QUORLE_WRITE_ERROR);
    EXPECT_EQ(sink.calls, 2);  // none after the failed one
    // The total covers the bytes the callback accepted; the refused block is left out.
    EXPECT_EQ(outputBytes, sink.bytes.size());
}

// The passes differ by a byte missing, a byte added, a symbol the first pass never saw, and order
// alone. The last pair holds in wide mode too: both texts cut into two each of aa, bb, cc and dd,
// so comparing lengths and counts would not tell them apart. What reached the sink before the
// change was noticed is not checked.
TEST(CapiEncodeCallbacks, SecondPassThatDiffersIsAChangedInput) {
    const std::pair<const char*, const char*> passes[] = {
        {"aabbaabb", "aabbaab"},
        {"aabbaabb", "aabbaabba"},
        {"aabbaabb", "aabbaabc"},
        // The same length and the same symbol counts: only the order differs.
        {"aaaabbbbccccdddd", "ddddccccbbbbaaaa"},
    };
    for (const auto& [first, second] : passes) {
        for (int wide : {0, 1}) {
            CallbackInput source{.first = text(first), .second = text(second)};
            CallbackOutput sink;
            EXPECT_EQ(encodeThroughCallbacks(source, wide, sink), QUORLE_INPUT_CHANGED)
                << first << " then " << second << (wide ? ", wide" : "");
        }
    }
}

TEST(CapiEncodeCallbacks, EmptyInputWritesNothing) {
    CallbackInput source;
    CallbackOutput sink;
    // Both totals start at 1 so that the zeros expected below must have been stored by the call.
    uint64_t inputBytes = 1;
    uint64_t outputBytes = 1;
    EXPECT_EQ(encodeThroughCallbacks(source, 1, sink, &inputBytes, &outputBytes), QUORLE_OK);
    EXPECT_EQ(sink.calls, 0);
    EXPECT_EQ(inputBytes, 0u);
    EXPECT_EQ(outputBytes, 0u);
}

// An encoder on threads writes the one-thread bytes through both entry
// points; inputs past a chunk of 1 MiB are coded on the threads.
TEST(CapiParallelEncode, EncoderGivesTheOneThreadBytes) {
    // One encoder serves all the cases in both modes, so anything it keeps from one input must not
    // affect the next.
    quorle_encoder* encoder = quorle_encoder_create();
    ASSERT_NE(encoder, nullptr);
    ASSERT_EQ(quorle_encoder_set_threads(encoder, 4), 0);
    std::vector<Input> cases = inputs();
    // 3,000,001 bytes make two full chunks of 1,048,576 and a third of 902,849, whose odd length
    // leaves a single byte in wide mode.
    cases.push_back({"skewed, several chunks", skewedBytes(3'000'001)});
    for (const Input& input : cases) {
        for (int wide : {0, 1}) {
            SCOPED_TRACE(testing::Message() << input.what << (wide ? ", wide" : ""));
            const Bytes& bytes = input.bytes;
            const Bytes expected = encodeWithinBound(bytes, wide);
            Bytes coded(quorle_encode_bound(bytes.size(), wide));
            size_t written = 0;
            ASSERT_EQ(quorle_encoder_encode(encoder, coded.data(), coded.size(), bytes.data(),
                                            bytes.size(), wide, &written),
                      QUORLE_OK);
            coded.resize(written);
            EXPECT_EQ(coded, expected);

            CallbackInput source{.first = bytes, .chunk = 999};
            CallbackOutput sink;
            uint64_t inputBytes = 0;
            uint64_t outputBytes = 0;
            ASSERT_EQ(quorle_encoder_encode_callbacks(
                          encoder, CallbackInput::read, CallbackInput::rewind, &source, wide,
                          CallbackOutput::write, &sink, &inputBytes, &outputBytes),
                      QUORLE_OK);
            EXPECT_EQ(sink.bytes, expected);
            EXPECT_EQ(inputBytes, bytes.size());
            EXPECT_EQ(outputBytes, expected.size());

            // `source` has been read and rewound by now, which does not matter: readAt looks at
            // its `first` bytes and ignores position and rewinds.
            CallbackOutput positioned;
            ASSERT_EQ(quorle_encoder_encode_positional(encoder, readAt, &source, bytes.size(), wide,
                                                       CallbackOutput::write, &positioned,
                                                       &inputBytes, &outputBytes),
                      QUORLE_OK);
            EXPECT_EQ(positioned.bytes, expected);
            EXPECT_EQ(inputBytes, bytes.size());
            EXPECT_EQ(outputBytes, expected.size());
        }
    }
    quorle_encoder_free(encoder);
}

// On threads, a positional input must be as long as it was said to be.
TEST(CapiParallelEncode, PositionalInputOfAnotherSizeChanged) {
    quorle_encoder* encoder = quorle_encoder_create();
    ASSERT_EQ(quorle_encoder_set_threads(encoder, 3), 0);
    CallbackInput source{.first = randomBytes(2'500'000, 6)};
    // The first size is less than the real 2,500,000 bytes and the second is one more. Too long an
    // input shows only if a read reaches past the stated end; too short a one shows when readAt
    // gives 0 bytes too early.
    for (const uint64_t size : {uint64_t{2'000'000}, uint64_t{2'500'001}}) {
        CallbackOutput sink;
        EXPECT_EQ(quorle_encoder_encode_positional(encoder, readAt, &source, size, 0,
                                                   CallbackOutput::write, &sink, nullptr, nullptr),
                  QUORLE_INPUT_CHANGED)
            << size;
    }
    quorle_encoder_free(encoder);
}

TEST(CapiParallelEncode, StatusesOfOneThread) {
    quorle_encoder* encoder = quorle_encoder_create();
    ASSERT_NE(encoder, nullptr);
    ASSERT_EQ(quorle_encoder_set_threads(encoder, 3), 0);
    const Bytes input = randomBytes(2'500'000, 5);  // three chunks
    const Bytes coded = encodeWithinBound(input, 0);
    Bytes room(coded.size() - 1);
    // Set to non-zero so that the 0 expected after the failure must come from the call.
    size_t written = 1;
    EXPECT_EQ(quorle_encoder_encode(encoder, room.data(), room.size(), input.data(), input.size(),
                                    0, &written),
              QUORLE_NEED_OUTPUT);
    EXPECT_EQ(written, 0u);

    CallbackInput changing{.first = input, .second = input};
    // Offset 10 lies in the first chunk and 2,000,000 in the second, so the length and the counts
    // over the whole input stay the same while the content of both chunks changes. The two bytes
    // must differ for this to be a change at all, which rests on the fixed seed above.
    std::swap(changing.second->at(10), changing.second->at(2'000'000));
    CallbackOutput sink;
    EXPECT_EQ(quorle_encoder_encode_callbacks(encoder, CallbackInput::read, CallbackInput::rewind,
                                              &changing, 0, CallbackOutput::write, &sink, nullptr,
                                              nullptr),
              QUORLE_INPUT_CHANGED);
    // Some output may have gone out before the change was found, but the complete coded size must
    // not be reached.
    EXPECT_LT(sink.bytes.size(), coded.size());

    CallbackInput source{.first = input};
    CallbackOutput failing{.failAt = 1};
    EXPECT_EQ(quorle_encoder_encode_callbacks(encoder, CallbackInput::read, CallbackInput::rewind,
                                              &source, 0, CallbackOutput::write, &failing, nullptr,
                                              nullptr),
              QUORLE_WRITE_ERROR);
    // Chunks coded on other threads must not be written once a write has failed.
    EXPECT_EQ(failing.calls, 2);  // none after the failed one
    quorle_encoder_free(encoder);
}

TEST(CapiParallelEncode, ArgumentsRefused) {
    EXPECT_EQ(quorle_encoder_set_threads(nullptr, 2), -1);
    quorle_encoder* encoder = quorle_encoder_create();
    EXPECT_EQ(quorle_encoder_set_threads(encoder, 0), -1);
    size_t written = 1;
    EXPECT_EQ(quorle_encoder_encode(nullptr, nullptr, 0, nullptr, 0, 0, &written),
              QUORLE_INVALID_ARGUMENT);
    // A refused call still sets the length to 0, so a caller that ignores the status does not use
    // a stale one.
    EXPECT_EQ(written, 0u);
    uint64_t inputBytes = 1;
    CallbackInput source;
    CallbackOutput sink;
    EXPECT_EQ(quorle_encoder_encode_callbacks(nullptr, CallbackInput::read, CallbackInput::rewind,
                                              &source, 0, CallbackOutput::write, &sink, &inputBytes,
                                              nullptr),
              QUORLE_INVALID_ARGUMENT);
    EXPECT_EQ(inputBytes, 0u);
    quorle_encoder_free(encoder);
    // Freeing null is allowed and does nothing, as with free().
    quorle_encoder_free(nullptr);
}

// Decoding on several threads, of a whole buffer, of a stream read a window
// at a time and of one pushed in pieces, against the tree walk: random trees
// and bodies (cut, damaged, with bytes after the end code), flat 8-bit codes
// whose chunks or lanes start inside a code, the real end code where a
// chunk's lane begins, a short end code that speculative chunks keep
// meeting, codes longer than both tables, and chunks on either side of the
// least that lanes take; a whole buffer decoded to a write function, which
// reads nothing it said it was done with. Chunks and slots are small here, so that short
// bodies cross many chunks and slots are reused many times. Every outcome
// must be that of the walk: the bytes, the error and the input taken.
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <memory>
#include <numeric>
#include <vector>

#include "capi/DecoderTestHooks.h"
#include "decode/BitInput.h"
#include "decode/CodedHeader.h"
#include "decode/FileDecoder.h"
#include "decode/OutputBuffer.h"
#include "decode/ParallelDecode.h"
#include "format/DecodeError.h"
#include "quorle/quorle.h"
#include "support/ByteCallbacks.h"
#include "support/CodedFile.h"
#include "support/DecodeInMemory.h"
#include "support/RandomCode.h"
#include "tree/BuildTree.h"

using namespace quorle::detail;

namespace {

using Bytes = std::vector<uint8_t>;

// For decodeWith(): a whole buffer decoded to a write function.
constexpr size_t WHOLE_TO_WRITER = SIZE_MAX;

// A whole buffer, or, with `readBytes`, reads of that many bytes at most
// through the read function (a stream, decoded a window at a time).
DecodeOutcome decodeWith(quorle_decoder* decoder, const Bytes& coded, size_t readBytes) {
    ByteReader reader{coded, readBytes};
    ByteWriter writer;
    Bytes& output = writer.bytes;
    quorle_result result{};
    quorle_status status = QUORLE_OK;
    if (readBytes == WHOLE_TO_WRITER) {
        status = quorle_decoder_decode_to(decoder, coded.data(), coded.size(), ByteWriter::write,
                                          &writer, &result);
    } else if (readBytes > 0) {
        status = quorle_decoder_decode_callbacks(decoder, ByteReader::read, &reader,
                                                 ByteWriter::write, &writer, &result);
    } else {
        output.resize(quorle_decode_bound(coded.data(), coded.size()));
        status = quorle_decoder_decode(decoder, output.data(), output.size(), coded.data(),
                                       coded.size(), &result);
        output.resize(std::min(output.size(), result.written));
    }
    EXPECT_TRUE(status == QUORLE_OK || status == QUORLE_ERROR) << "status " << status;
    EXPECT_EQ(status == QUORLE_OK, result.error == QUORLE_ERROR_NONE);
    EXPECT_EQ(result.written, output.size());
    return {std::move(output), result.error, result.consumed};
}

DecodeOutcome onThreads(const Bytes& coded, unsigned threads, const ChunkLayout& layout,
                        size_t readBytes = 0) {
    quorle_decoder* decoder = quorle_decoder_create();
    setTestChunkLayout(decoder, &layout);
    EXPECT_EQ(quorle_decoder_set_threads(decoder, threads), 0);
    DecodeOutcome outcome = decodeWith(decoder, coded, readBytes);
    quorle_decoder_free(decoder);
    return outcome;
}

// Streaming: input pushed `chunk` bytes at a time, output room of `room`.
DecodeOutcome streamOnThreads(const Bytes& coded, unsigned threads, const ChunkLayout& layout,
                              size_t chunk, size_t room) {
    quorle_decoder* decoder = quorle_decoder_create();
    setTestChunkLayout(decoder, &layout);
    EXPECT_EQ(quorle_decoder_set_threads(decoder, threads), 0);
    DecodeOutcome outcome;
    Bytes space(room);
    quorle_in_buffer in{coded.data(), 0, 0};
    quorle_status status = QUORLE_NEED_INPUT;
    for (size_t calls = 0; calls < 10'000'000; ++calls) {
        quorle_out_buffer out{space.data(), space.size(), 0};
        status = quorle_decoder_run(decoder, &out, &in, in.size == coded.size());
        outcome.output.insert(outcome.output.end(), space.begin(),
                              space.begin() + static_cast<ptrdiff_t>(out.pos));
        if (status == QUORLE_OK || status == QUORLE_ERROR) {
            break;
        }
        if (status == QUORLE_NEED_INPUT) {
            in.size = std::min(coded.size(), in.size + chunk);
        }
    }
    EXPECT_TRUE(status == QUORLE_OK || status == QUORLE_ERROR) << "status " << status;
    outcome.error = quorle_decoder_error(decoder);
    outcome.consumed = in.pos;
    quorle_decoder_free(decoder);
    return outcome;
}

// Every thread count and a few layouts, against the walk.
void expectSameOnThreads(const Bytes& coded, uint32_t divisor = 0) {
    const DecodeOutcome expected = referenceDecode(coded);
    for (const unsigned threads : {1u, 2u, 3u, 8u}) {
        for (const uint64_t chunkBits : {uint64_t{203}, uint64_t{1021}, uint64_t{8 * 640 + 5}}) {
            for (const size_t slots : {size_t{1}, size_t{3}, size_t{0}}) {
                ChunkLayout layout;
                layout.chunkBits = chunkBits;
                layout.slotCount = slots;
                layout.markCount = chunkBits < 1000 ? 4 : 256;
                layout.lengthDivisor = divisor;
                ASSERT_EQ(onThreads(coded, threads, layout), expected)
                    << threads << " threads, chunks of " << chunkBits << " bits, " << slots
                    << " slots";
                ASSERT_EQ(onThreads(coded, threads, layout, WHOLE_TO_WRITER), expected)
                    << threads << " threads to a write function, chunks of " << chunkBits
                    << " bits, " << slots << " slots";
            }
            // A stream, read a little at a time into windows a few chunks long,
            // or a window shorter than a chunk.
            for (const size_t window : {size_t{40}, size_t{300}, size_t{2000}}) {
                ChunkLayout layout;
                layout.chunkBits = chunkBits;
                layout.markCount = 16;
                layout.lengthDivisor = divisor;
                layout.windowBytes = window;
                ASSERT_EQ(onThreads(coded, threads, layout, 777), expected)
                    << threads << " threads, chunks of " << chunkBits << " bits, windows of "
                    << window << " bytes";
                ASSERT_EQ(streamOnThreads(coded, threads, layout, 1500, 700), expected)
                    << threads << " threads streaming, chunks of " << chunkBits
                    << " bits, windows of " << window << " bytes";
            }
        }
    }
}

TEST(ParallelDecode, RandomTreesAndBodies) {
    Random random(1313);
    for (int round = 0; round < 60; ++round) {
        const RandomCode code = randomCode(random, chance(random, 0.3), 300);
        Bytes coded = randomFile(random, code, 6000);
        if (chance(random, 0.3)) {
            // Bytes after the file: chunks past the end code are dropped.
            const Bytes after = randomBytes(random, static_cast<size_t>(uniform(random, 1, 3000)));
            coded.insert(coded.end(), after.begin(), after.end());
        }
        SCOPED_TRACE(round);
        expectSameOnThreads(coded);
    }
}

// 256 leaves of 8 bits, the end leaf among them.
CodedLayout flatLayout() {
    CodedLayout layout;
    layout.flags = 0;
    for (int32_t symbol = 0; symbol < 256; ++symbol) {
        layout.leaves.push_back({symbol == 77 ? END_SYMBOL : symbol, 8});
    }
    return layout;
}

// `count` symbols of the flat code, the end leaf not among them.
std::vector<int32_t> flatSymbols(Random& random, size_t count) {
    std::vector<int32_t> symbols(count);
    for (int32_t& symbol : symbols) {
        do {
            symbol = static_cast<int32_t>(uniform(random, 0, 255));
        } while (symbol == 77);
    }
    return symbols;
}

// A flat code never resynchronises from a bit inside a code: chunks started
// there (divisor 1) share no boundary with the true path, which decodes them
// again; started on whole bytes (the lengths' divisor, 8) they all anchor.
TEST(ParallelDecode, FlatCodesWithChunksInsideCodes) {
    Random random(8);
    const CodedLayout layout = flatLayout();
    const Bytes coded = codedFile(layout, flatSymbols(random, 12000));
    for (const uint32_t divisor : {1u, 0u}) {
        SCOPED_TRACE(divisor);
        expectSameOnThreads(coded, divisor);
        // Cut inside the body: error 0 after every byte before the cut.
        expectSameOnThreads(Bytes(coded.begin(), coded.begin() + 7000), divisor);
    }
}

// The end leaf on a 2-bit code and the symbols on long ones: a chunk started
// at a wrong bit soon reads an end code, and many chunks do so on the way.
TEST(ParallelDecode, ShortEndCodeMetBySpeculativeChunks) {
    CodedLayout layout;
    layout.flags = 0;
    layout.leaves.push_back({END_SYMBOL, 2});
    layout.leaves.push_back({'a', 2});
    layout.leaves.push_back({'b', 2});
    for (int32_t symbol = 0; symbol < 64; ++symbol) {
        layout.leaves.push_back({'c' + symbol, 8});
    }
    Random random(2);
    std::vector<int32_t> symbols(20000);
    for (int32_t& symbol : symbols) {
        symbol = static_cast<int32_t>(chance(random, 0.2) ? 'a' : 'c' + uniform(random, 0, 63));
    }
    const Bytes coded = codedFile(layout, symbols);
    expectSameOnThreads(coded);
    Bytes damaged = coded;
    damaged[damaged.size() / 2] ^= 0x5a;
    expectSameOnThreads(damaged);
}

// A byte on a one-bit code and long runs of it: entries of six bytes, stored
// eight at a time, in the lanes, the chunks and the true path.
TEST(ParallelDecode, MostlyOneByteOnAOneBitCode) {
    CodedLayout layout;
    layout.flags = 0;
    layout.leaves = {{'a', 1}, {'b', 2}, {'c', 3}, {END_SYMBOL, 3}};
    Random random(6);
    std::vector<int32_t> symbols(150000);
    for (int32_t& symbol : symbols) {
        symbol = chance(random, 0.9) ? 'a' : (chance(random, 0.5) ? 'b' : 'c');
    }
    const Bytes coded = codedFile(layout, symbols);
    expectSameOnThreads(coded);
    expectSameOnThreads(
        Bytes(coded.begin(), coded.begin() + static_cast<ptrdiff_t>(coded.size() / 3)));
}

// Codes longer than both tables, the end code among them: chunks and the
// true path walk them on the flat nodes, narrow and wide symbols alike.
TEST(ParallelDecode, CodesLongerThanBothTables) {
    for (const bool wide : {false, true}) {
        SCOPED_TRACE(wide);
        CodedLayout layout;
        layout.flags = wide ? WIDE_SYMBOLS : 0;
        // Leaf k on k + 1 bits, the last two on 29.
        for (int32_t k = 0; k < 30; ++k) {
            const int32_t symbol = k == 25 ? END_SYMBOL : (wide ? 300 + k : k);
            layout.leaves.push_back({symbol, std::min(k + 1, 29)});
        }
        Random random(30);
        std::vector<int32_t> symbols(3000);
        for (int32_t& symbol : symbols) {
            int32_t k = 0;
            do {
                k = static_cast<int32_t>(chance(random, 0.5) ? uniform(random, 22, 29)
                                                             : uniform(random, 0, 5));
            } while (k == 25);
            symbol = wide ? 300 + k : k;
        }
        const Bytes coded = codedFile(layout, symbols);
        ASSERT_EQ(referenceDecode(coded).error, QUORLE_ERROR_NONE);
        expectSameOnThreads(coded);
        Bytes damaged = coded;
        damaged[damaged.size() / 3] ^= 0x81;
        expectSameOnThreads(Bytes(damaged.begin(), damaged.end() - 40));
    }
}

// The real end code at the first bit of each lane of a chunk, and in the
// middle of its part, with bytes after it, on the flat code. In chunks of 640
// codes every lane starts on a code boundary and joins the path at its first
// mark, which may be the end code. In chunks of 5136 bits, parts of 1284, the
// second and fourth lanes start inside a code and never join: the path
// decodes their parts, reading the end code there, while those lanes read
// end codes that are not there.
TEST(ParallelDecode, EndCodeWhereALaneBeginsOrInsideItsPart) {
    Random random(21);
    for (const uint64_t chunkBits : {uint64_t{5120}, uint64_t{5136}}) {
        const uint64_t part = chunkBits / 4;
        for (uint64_t lane = 0; lane < 4; ++lane) {
            for (const uint64_t into : {uint64_t{0}, part / 2}) {
                // In the third chunk.
                const uint64_t endBit = 2 * chunkBits + lane * part + into;
                Bytes coded = codedFile(flatLayout(), flatSymbols(random, endBit / 8));
                const Bytes after = randomBytes(random, chunkBits / 2);
                coded.insert(coded.end(), after.begin(), after.end());
                ChunkLayout layout;
                layout.chunkBits = chunkBits;
                layout.markCount = 16;
                layout.lengthDivisor = 4;
                const DecodeOutcome expected = referenceDecode(coded);
                for (const unsigned threads : {2u, 3u}) {
                    ASSERT_EQ(onThreads(coded, threads, layout), expected)
                        << "chunks of " << chunkBits << " bits, lane " << lane << ", " << into
                        << " bits into its part, " << threads << " threads";
                }
            }
        }
    }
}

// Chunks on either side of the least input that four lanes take (64 bytes):
// one chain each below it, lanes from it on, the last lane of the last chunk
// then starting a few bytes before the input's end.
TEST(ParallelDecode, ChunksAtTheLeastForLanes) {
    Random random(64);
    for (int round = 0; round < 12; ++round) {
        const RandomCode code = randomCode(random, chance(random, 0.3), 300);
        const Bytes coded = randomFile(random, code, 3000);
        const DecodeOutcome expected = referenceDecode(coded);
        for (const uint64_t chunkBits : {uint64_t{511}, uint64_t{512}, uint64_t{520}}) {
            ChunkLayout layout;
            layout.chunkBits = chunkBits;
            layout.markCount = 8;
            ASSERT_EQ(onThreads(coded, 3, layout), expected)
                << "round " << round << ", chunks of " << chunkBits << " bits";
        }
    }
}

// Far more workers than slots: most of them wait at any time, and the calling
// thread wakes one only when none is awake, the others waking one another as
// they take chunks, while the calling thread itself waits for the chunk it
// anchors next. A wake-up of it lost there leaves the run waiting for ever.
TEST(ParallelDecode, ManyWorkersOnFewSlots) {
    Random random(77);
    const RandomCode code = randomCode(random, false, 300);
    const Bytes coded = randomFile(random, code, 40000);
    const DecodeOutcome expected = referenceDecode(coded);
    for (const unsigned threads : {16u, 64u}) {
        for (const size_t slots : {size_t{1}, size_t{2}, size_t{5}}) {
            ChunkLayout layout;
            layout.chunkBits = 1021;
            layout.slotCount = slots;
            layout.markCount = 16;
            ASSERT_EQ(onThreads(coded, threads, layout), expected)
                << threads << " threads, " << slots << " slots";
            ASSERT_EQ(onThreads(coded, threads, layout, WHOLE_TO_WRITER), expected)
                << threads << " threads to a write function, " << slots << " slots";
            layout.windowBytes = 3000;
            ASSERT_EQ(onThreads(coded, threads, layout, 777), expected)
                << threads << " threads, a stream, " << slots << " slots";
        }
    }
}

// The body's end, real or cut, in every chunk of a stream that crosses many
// windows, read ahead and shared by two windows included: the end code
// followed by other bytes, or the input cut there.
TEST(ParallelDecode, EndInAnyChunkOfAnyWindow) {
    Random random(5);
    const std::vector<int32_t> symbols = flatSymbols(random, 12000);
    const Bytes whole = codedFile(flatLayout(), symbols);
    ChunkLayout layout;
    layout.chunkBits = 1021;
    layout.markCount = 16;
    layout.windowBytes = 1500;
    for (size_t at = 1; at < symbols.size(); at += 41) {
        Bytes ended = codedFile(flatLayout(),
                                {symbols.begin(), symbols.begin() + static_cast<ptrdiff_t>(at)});
        const Bytes after = randomBytes(random, 3000);
        ended.insert(ended.end(), after.begin(), after.end());
        const Bytes cut(whole.begin(), whole.begin() + static_cast<ptrdiff_t>(at));
        for (const Bytes& coded : {ended, cut}) {
            const DecodeOutcome expected = referenceDecode(coded);
            ASSERT_EQ(onThreads(coded, 3, layout, 700), expected) << "at " << at;
            ASSERT_EQ(onThreads(coded, 3, layout), expected) << "at " << at;
        }
    }
}

// A push larger than the decoder's input block: window after window is
// decoded in chunks within one call, each starting with what the block took
// of the caller's input; with bytes after the end code, the chunks meet it
// inside what the block holds.
TEST(ParallelDecode, StreamingOneLargePush) {
    Random random(77);
    const RandomCode code = randomCode(random, false, 200);
    const Bytes coded = randomFile(random, code, 4'000'000);
    ASSERT_GT(coded.size(), size_t{300'000});
    Bytes damaged = coded;
    damaged[coded.size() * 3 / 5] ^= 0xff;
    // Other bytes after the end code: the chunks meet it in what the block
    // holds, with more of the caller's input behind.
    Bytes followed = coded;
    const Bytes after = randomBytes(random, 600'000);
    followed.insert(followed.end(), after.begin(), after.end());
    ChunkLayout layout;
    layout.chunkBits = 8 * 4000 + 3;
    layout.markCount = 16;
    layout.windowBytes = 3000;
    for (const Bytes& input : {coded, damaged, followed}) {
        ASSERT_EQ(streamOnThreads(input, 3, layout, input.size(), 1 << 22), referenceDecode(input));
    }
}

// A read function that fails at byte `failAt` of the input, as a file with a
// bad block there does: every byte read before it is decoded first, on any
// number of threads, and the failure comes where one thread meets it, with
// the same bytes written and taken.
struct FailingReads {
    ByteReader reads;
    size_t failAt;
};

ptrdiff_t readUntilFailure(void* context, void* into, size_t capacity) {
    auto* failing = static_cast<FailingReads*>(context);
    if (failing->reads.position == failing->failAt) {
        return -1;
    }
    return ByteReader::read(&failing->reads, into,
                            std::min(capacity, failing->failAt - failing->reads.position));
}

struct ReadFailure {
    Bytes output;
    quorle_status status;
    size_t consumed;
};

ReadFailure failingRead(const Bytes& coded, unsigned threads, size_t failAt) {
    ChunkLayout layout;
    layout.chunkBits = 1021;
    layout.markCount = 16;
    layout.windowBytes = 2000;
    quorle_decoder* decoder = quorle_decoder_create();
    setTestChunkLayout(decoder, &layout);
    EXPECT_EQ(quorle_decoder_set_threads(decoder, threads), 0);
    FailingReads failing{{coded, 777}, failAt};
    ByteWriter writer;
    quorle_result result{};
    const quorle_status status = quorle_decoder_decode_callbacks(
        decoder, readUntilFailure, &failing, ByteWriter::write, &writer, &result);
    quorle_decoder_free(decoder);
    return {std::move(writer.bytes), status, result.consumed};
}

// Failing at bytes all over the stream: in the first window and in later
// ones, in the bytes two windows share and in those read ahead.
TEST(ParallelDecode, AFailedReadEndsAsOnOneThread) {
    Random random(21);
    const Bytes coded = codedFile(flatLayout(), flatSymbols(random, 12000));
    for (size_t failAt = 100; failAt < coded.size(); failAt += 173) {
        const ReadFailure alone = failingRead(coded, 1, failAt);
        ASSERT_EQ(alone.status, QUORLE_READ_ERROR);
        for (const unsigned threads : {2u, 3u}) {
            SCOPED_TRACE(testing::Message() << threads << " threads, failing at byte " << failAt);
            const ReadFailure onThreads = failingRead(coded, threads, failAt);
            EXPECT_EQ(onThreads.status, alone.status);
            EXPECT_EQ(onThreads.consumed, alone.consumed);
            EXPECT_EQ(onThreads.output.size(), alone.output.size());
            EXPECT_TRUE(onThreads.output == alone.output);
        }
    }
}

// One decoder through many files, its thread count changed between them,
// up and down, and its layout too: the threads it keeps serve every call,
// whatever the last one left, and the default layout's large bodies as well
// as small chunks.
TEST(ParallelDecode, OneDecoderAcrossCallsAndThreadCounts) {
    Random random(4242);
    std::vector<Bytes> files;
    for (int k = 0; k < 6; ++k) {
        const RandomCode code = randomCode(random, chance(random, 0.3), 300);
        Bytes coded = randomFile(random, code, k == 0 ? 900'000 : 5000);
        if (k % 3 == 1) {
            coded.resize(coded.size() * 2 / 3);  // cut
        } else if (k % 3 == 2) {
            coded[coded.size() / 2] ^= 0x24;  // damaged
        }
        files.push_back(std::move(coded));
    }
    std::vector<DecodeOutcome> expected;
    for (const Bytes& coded : files) {
        expected.push_back(referenceDecode(coded));
    }
    quorle_decoder* decoder = quorle_decoder_create();
    ChunkLayout small;
    small.chunkBits = 997;
    small.markCount = 16;
    small.windowBytes = 700;
    for (size_t call = 0; call < 60; ++call) {
        const unsigned threads = std::array{2u, 8u, 1u, 3u, 64u, 2u, 5u}[call % 7];
        ASSERT_EQ(quorle_decoder_set_threads(decoder, threads), 0);
        const size_t file = call % files.size();
        // The large file on the usual layout, the others on small chunks.
        setTestChunkLayout(decoder, file == 0 ? nullptr : &small);
        const size_t readBytes = std::array{size_t{0}, size_t{4096}, WHOLE_TO_WRITER}[call % 3];
        ASSERT_EQ(decodeWith(decoder, files[file], readBytes), expected[file])
            << "call " << call << ", " << threads << " threads, file " << file;
    }
    quorle_decoder_free(decoder);
}

// The input in pages of its own; from every write on, the pages the decoder
// says it is done with are made unreadable: a read of one of them again ends
// the test with a fault.
struct ProtectingWriter {
    ProtectingWriter(uint8_t* pages, size_t pageBytes, const quorle_decoder* decoder)
        : pages(pages), pageBytes(pageBytes), decoder(decoder) {}

    uint8_t* pages;
    size_t pageBytes;
    const quorle_decoder* decoder;
    size_t lastDone = 0;
    size_t protectedBytes = 0;
    bool backwards = false;
    ByteWriter writer;

    static int write(void* context, const void* bytes, size_t size) {
        auto& self = *static_cast<ProtectingWriter*>(context);
        const size_t done = quorle_decoder_input_done(self.decoder);
        self.backwards = self.backwards || done < self.lastDone;
        self.lastDone = done;
        const size_t whole = done / self.pageBytes * self.pageBytes;
        if (whole > self.protectedBytes) {
            EXPECT_EQ(::mprotect(self.pages + self.protectedBytes, whole - self.protectedBytes,
                                 PROT_NONE),
                      0);
            self.protectedBytes = whole;
        }
        return ByteWriter::write(&self.writer, bytes, size);
    }
};

TEST(ParallelDecode, WholeBufferReadsNothingItSaysItIsDoneWith) {
    Random random(77);
    // A flat code (one chain a chunk) and one of many lengths (lanes).
    const std::array files{codedFile(flatLayout(), flatSymbols(random, 400'000)),
                           wholeRandomFile(random, 60, 300'000)};
    const auto pageBytes = static_cast<size_t>(::sysconf(_SC_PAGESIZE));
    for (const unsigned threads : {1u, 3u, 8u}) {
        for (const uint64_t chunkBits : {uint64_t{8 * 5000 + 3}, uint64_t{8 * 40000}}) {
            for (const Bytes& coded : files) {
                SCOPED_TRACE(testing::Message() << threads << " threads, chunks of " << chunkBits
                                                << ", " << coded.size() << " bytes");
                const DecodeOutcome expected = referenceDecode(coded);
                const size_t mapped = (coded.size() + pageBytes - 1) / pageBytes * pageBytes;
                void* at = ::mmap(nullptr, mapped, PROT_READ | PROT_WRITE,
                                  MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
                ASSERT_NE(at, MAP_FAILED);
                auto* pages = static_cast<uint8_t*>(at);
                std::copy(coded.begin(), coded.end(), pages);
                quorle_decoder* decoder = quorle_decoder_create();
                ChunkLayout layout;
                layout.chunkBits = chunkBits;
                setTestChunkLayout(decoder, &layout);
                quorle_decoder_set_threads(decoder, threads);
                ProtectingWriter to{pages, pageBytes, decoder};
                quorle_result result{};
                EXPECT_EQ(quorle_decoder_decode_to(decoder, pages, coded.size(),
                                                   ProtectingWriter::write, &to, &result),
                          QUORLE_OK);
                EXPECT_EQ(DecodeOutcome({to.writer.bytes, result.error, result.consumed}),
                          expected);
                EXPECT_FALSE(to.backwards);
                EXPECT_GT(to.protectedBytes, coded.size() / 2);  // most of it let go of
                quorle_decoder_free(decoder);
                ::munmap(at, mapped);
            }
        }
    }
}

TEST(ParallelDecode, ThreadCountsOutOfRange) {
    quorle_decoder* decoder = quorle_decoder_create();
    EXPECT_EQ(quorle_decoder_set_threads(decoder, 0), -1);
    EXPECT_EQ(quorle_decoder_set_threads(nullptr, 2), -1);
    EXPECT_EQ(quorle_decoder_set_threads(decoder, 1000), 0);
    quorle_decoder_free(decoder);
}

}  // namespace

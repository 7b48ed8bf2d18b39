// Whole-buffer decoding on several threads against the tree walk: random
// trees and bodies (cut, damaged, with bytes after the end code), flat 8-bit
// codes whose chunks start inside a code, and a short end code that
// speculative chunks keep meeting. Chunks and slots are small here, so that
// short bodies cross many chunks and slots are reused many times. Every
// outcome must be that of the walk: the bytes, the error and the input taken.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <numeric>
#include <vector>

#include "decode/BitInputFile.h"
#include "decode/CodedHeader.h"
#include "decode/DecodeStream.h"
#include "decode/OutputBuffer.h"
#include "decode/ParallelDecode.h"
#include "format/DecodeError.h"
#include "quorle/quorle.h"
#include "support/CodedFile.h"
#include "support/DecodeBytes.h"
#include "support/RandomCode.h"
#include "support/ReferenceDecode.h"
#include "tree/BuildTree.h"

using namespace quorle::detail;

namespace {

using Bytes = std::vector<uint8_t>;

DecodeOutcome onThreads(const Bytes& coded, unsigned threads, const ChunkLayout& layout) {
    setTestChunkLayout(&layout);
    quorle_decoder* decoder = quorle_decoder_create();
    EXPECT_EQ(quorle_decoder_set_threads(decoder, threads), 0);
    Bytes output(quorle_decode_bound(coded.data(), coded.size()));
    quorle_result result{};
    const quorle_status status = quorle_decoder_decode(decoder, output.data(), output.size(),
                                                       coded.data(), coded.size(), &result);
    quorle_decoder_free(decoder);
    setTestChunkLayout(nullptr);
    EXPECT_TRUE(status == QUORLE_OK || status == QUORLE_ERROR) << "status " << status;
    EXPECT_EQ(status == QUORLE_OK, result.error == QUORLE_ERROR_NONE);
    output.resize(std::min(output.size(), result.written));
    return {std::move(output), result.error, result.consumed};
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

// A flat code never resynchronises from a bit inside a code: chunks started
// there (divisor 1) share no boundary with the true path, which decodes them
// again; started on whole bytes (the lengths' divisor, 8) they all anchor.
TEST(ParallelDecode, FlatCodesWithChunksInsideCodes) {
    Random random(8);
    const CodedLayout layout = flatLayout();
    std::vector<int32_t> symbols(12000);
    for (int32_t& symbol : symbols) {
        do {
            symbol = static_cast<int32_t>(uniform(random, 0, 255));
        } while (symbol == 77);
    }
    const Bytes coded = codedFile(layout, symbols);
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

TEST(ParallelDecode, ThreadCountsOutOfRange) {
    quorle_decoder* decoder = quorle_decoder_create();
    EXPECT_EQ(quorle_decoder_set_threads(decoder, 0), -1);
    EXPECT_EQ(quorle_decoder_set_threads(nullptr, 2), -1);
    EXPECT_EQ(quorle_decoder_set_threads(decoder, 1000), 0);
    quorle_decoder_free(decoder);
}

}  // namespace

// The byte map of near-flat codes: which bytes it maps, and its decoding
// against the tree walk with every kernel this processor runs (the portable
// one always): escapes at every place of a kernel's block and at every bit
// offset, the end-of-data code there, cut files, damaged bodies, small reads
// and output buffers, and chunks on threads. The bytes, the error and the
// input taken must all be the walk's.
#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <ostream>
#include <string>
#include <vector>

#include "capi/DecoderTestHooks.h"
#include "decode/ByteMap.h"
#include "decode/DecodeTable.h"
#include "decode/ParallelDecode.h"
#include "quorle/quorle.h"
#include "support/ByteCallbacks.h"
#include "support/CodedFile.h"
#include "support/DecodeInMemory.h"
#include "support/RandomCode.h"
#include "tree/BuildTree.h"

namespace quorle::detail {

const char* kernelName(ByteMapKernel kernel) {
    switch (kernel) {
        case ByteMapKernel::PORTABLE:
            return "Portable";
        case ByteMapKernel::AVX2:
            return "Avx2";
        case ByteMapKernel::AVX512:
            return "Avx512";
        case ByteMapKernel::AVX512_VBMI:
            return "Avx512Vbmi";
    }
    return "Unknown";
}

// Names the kernel in a failure's message.
void PrintTo(ByteMapKernel kernel, std::ostream* os) {
    *os << kernelName(kernel);
}

}  // namespace quorle::detail

using namespace quorle::detail;

namespace {

using Bytes = std::vector<uint8_t>;
constexpr int32_t ESCAPED = 255;  // the one byte on 9 bits in the code of random bytes

// The code of random bytes: 255 of them on 8 bits, byte 255 and the end code
// on 9. Byte 0xFF of the body begins both 9-bit codes: the one escape.
CodedLayout randomBytesCode() {
    CodedLayout layout;
    for (int32_t symbol = 0; symbol < 256; ++symbol) {
        layout.leaves.push_back({symbol, symbol == ESCAPED ? 9 : 8});
    }
    layout.leaves.push_back({END_SYMBOL, 9});
    return layout;
}

ByteMap mapOf(const std::vector<LeafEntry>& leaves, bool wide = false) {
    LeafList list(wide ? WIDE_LEAF_CAPACITY : NARROW_LEAF_CAPACITY);
    std::copy(leaves.begin(), leaves.end(), list.entries.begin());
    DecodeTable table;
    table.build(list, wide, DecodeTable::defaultRootBits(wide));
    return table.byteMap() != nullptr ? *table.byteMap() : ByteMap{};
}

TEST(ByteMapBuild, MapsOnlyBytesThatAreAWholeCode) {
    // 253 bytes and the end code on 8 bits, 'a' on 7: the end code's byte
    // (0xFD) and the two that begin 'a' are escapes, for the table to take.
    std::vector<LeafEntry> shortCode;
    for (int32_t symbol = 0; symbol < 253; ++symbol) {
        shortCode.push_back({symbol, 8});
    }
    shortCode.push_back({END_SYMBOL, 8});
    shortCode.push_back({'a', 7});
    // Two bytes fewer on 8 bits, 'b' on 7 as well: five escapes.
    std::vector<LeafEntry> fiveEscapes(shortCode.begin() + 2, shortCode.end());
    fiveEscapes.push_back({'b', 7});
    struct Case {
        const char* name;
        std::vector<LeafEntry> leaves;
        bool wide;
        std::vector<uint32_t> escapes;  // none: no map
    };
    const std::vector<Case> cases = {
        {"random bytes", randomBytesCode().leaves, false, {0xFF}},
        {"a short code", shortCode, false, {0xFD, 0xFE, 0xFF}},
        {"five escapes", fiveEscapes, false, {}},
        {"wide symbols", randomBytesCode().leaves, true, {}},
        {"skewed", {{'a', 1}, {'b', 2}, {END_SYMBOL, 2}}, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ByteMap map = mapOf(c.leaves, c.wide);
        ASSERT_EQ(map.escapeCount, c.escapes.size());
        for (uint32_t escape : c.escapes) {
            EXPECT_NE(std::find(map.escapes.begin(), map.escapes.end(), escape), map.escapes.end());
        }
    }
    const ByteMap map = mapOf(randomBytesCode().leaves);
    for (uint32_t byte = 0; byte < 255; ++byte) {
        ASSERT_EQ(map.symbols[byte], byte);
    }
}

// Each test runs once per kernel, skipped where the processor lacks it.
class ByteMapDecode : public testing::TestWithParam<ByteMapKernel> {
  protected:
    void SetUp() override {
        if (GetParam() > bestByteMapKernel()) {
            GTEST_SKIP() << "not on this processor";
        }
        useByteMapKernel(GetParam());
    }
    void TearDown() override { useByteMapKernel(bestByteMapKernel()); }
};

// Random 8-bit codes, with `escaped` bytes at `places`.
std::vector<int32_t> plainBytes(Random& random, size_t count, const std::vector<size_t>& places) {
    std::vector<int32_t> text(count);
    for (int32_t& symbol : text) {
        symbol = static_cast<int32_t>(uniform(random, 0, ESCAPED - 1));
    }
    for (size_t place : places) {
        text[place] = ESCAPED;
    }
    return text;
}

// `count` random bytes under the code of random bytes.
Bytes randomBytesFile(Random& random, size_t count) {
    std::vector<int32_t> text(count);
    for (int32_t& symbol : text) {
        symbol = static_cast<int32_t>(uniform(random, 0, 255));
    }
    return codedFile(randomBytesCode(), text);
}

// The walk against the table decoder, on the whole buffer and in small
// reads into a small output buffer.
void expectAsWalked(const Bytes& coded, const std::string& what) {
    const DecodeOutcome walked = referenceDecode(coded);
    MemoryDecoding table;
    table.decoder = BodyDecoder::TABLE;
    ASSERT_EQ(decodeInMemory(coded, table), walked) << what;
    MemoryDecoding pieces = table;
    pieces.chunk = 97;
    pieces.sizeKnown = false;
    pieces.outputCapacity = 75;
    ASSERT_EQ(decodeInMemory(coded, pieces), walked) << what << ", in pieces";
}

TEST_P(ByteMapDecode, EscapeAtEveryPlaceOfABlockAndEveryBitOffset) {
    Random random(20);
    constexpr size_t BLOCK = ByteMap::BLOCK_CODES;
    for (size_t offset = 0; offset < 8; ++offset) {
        // `offset` 9-bit codes first put the codes `offset` bits into a byte;
        // after that the escapes come eight in a row, which keeps it there.
        std::vector<int32_t> text(offset, ESCAPED);
        for (size_t place = 0; place < 2 * BLOCK + 2; ++place) {
            // The map starts again after an escape: the next one is at `place`.
            const std::vector<int32_t> plain = plainBytes(random, place, {});
            text.insert(text.end(), plain.begin(), plain.end());
            text.insert(text.end(), 8, ESCAPED);
        }
        expectAsWalked(codedFile(randomBytesCode(), text), "offset " + std::to_string(offset));
    }
}

TEST_P(ByteMapDecode, EndCodeAndCutsNearTheEndOfTheBody) {
    Random random(21);
    const CodedLayout layout = randomBytesCode();
    for (size_t count = 3 * ByteMap::BLOCK_CODES; count < 5 * ByteMap::BLOCK_CODES; ++count) {
        const Bytes coded = codedFile(layout, plainBytes(random, count, {count / 3}));
        expectAsWalked(coded, "count " + std::to_string(count));
    }
    const Bytes coded = codedFile(layout, plainBytes(random, 1000, {5, 600}));
    for (size_t cut = coded.size() - 150; cut < coded.size(); ++cut) {
        expectAsWalked(Bytes(coded.begin(), coded.begin() + static_cast<long>(cut)),
                       "cut at " + std::to_string(cut));
    }
}

// Random bytes as the encoder codes them (escapes about 1 in 256), and the
// same body damaged: bytes changed at random, garbage after the end code.
TEST_P(ByteMapDecode, LongAndDamagedBodies) {
    Random random(22);
    const Bytes coded = randomBytesFile(random, 100000);
    expectAsWalked(coded, "whole");
    for (int round = 0; round < 10; ++round) {
        Bytes damaged = coded;
        for (int k = 0; k < 3; ++k) {
            damaged[static_cast<size_t>(uniform(random, 1500, int64_t(coded.size()) - 1))] =
                static_cast<uint8_t>(uniform(random, 0, 255));
        }
        const Bytes garbage = randomBytes(random, 300);
        damaged.insert(damaged.end(), garbage.begin(), garbage.end());
        expectAsWalked(damaged, "damaged, round " + std::to_string(round));
    }
}

// A whole buffer, and a read function, on threads, in small chunks.
DecodeOutcome onThreads(const Bytes& coded, unsigned threads, size_t readBytes) {
    ChunkLayout layout;
    layout.chunkBits = 8 * 3000;
    layout.windowBytes = 40000;
    quorle_decoder* decoder = quorle_decoder_create();
    setTestChunkLayout(decoder, &layout);
    EXPECT_EQ(quorle_decoder_set_threads(decoder, threads), 0);
    ByteReader reader{coded, readBytes};
    ByteWriter writer;
    quorle_result result{};
    if (readBytes > 0) {
        quorle_decoder_decode_callbacks(decoder, ByteReader::read, &reader, ByteWriter::write,
                                        &writer, &result);
    } else {
        writer.bytes.resize(quorle_decode_bound(coded.data(), coded.size()));
        quorle_decoder_decode(decoder, writer.bytes.data(), writer.bytes.size(), coded.data(),
                              coded.size(), &result);
        writer.bytes.resize(std::min(writer.bytes.size(), result.written));
    }
    quorle_decoder_free(decoder);
    return {std::move(writer.bytes), result.error, result.consumed};
}

TEST_P(ByteMapDecode, ChunksOnThreads) {
    Random random(23);
    const Bytes coded = randomBytesFile(random, 200000);
    Bytes cut(coded.begin(), coded.begin() + static_cast<long>(coded.size() * 2 / 3));
    Bytes damaged = coded;
    damaged[coded.size() / 2] ^= 0x5A;
    for (const Bytes& file : {coded, cut, damaged}) {
        const DecodeOutcome walked = referenceDecode(file);
        for (unsigned threads : {2u, 4u}) {
            for (size_t readBytes : {size_t{0}, size_t{4093}}) {
                ASSERT_EQ(onThreads(file, threads, readBytes), walked)
                    << threads << " threads, reads of " << readBytes;
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Kernels, ByteMapDecode,
                         testing::Values(ByteMapKernel::PORTABLE, ByteMapKernel::AVX2,
                                         ByteMapKernel::AVX512, ByteMapKernel::AVX512_VBMI),
                         [](const testing::TestParamInfo<ByteMapKernel>& info) {
                             return kernelName(info.param);
                         });

}  // namespace

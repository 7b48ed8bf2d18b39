/*
 * Decodes whole coded files held in memory and compares the output bytes together with the error,
 * if there is one. The example and damaged-file cases go through decodeBytes, which returns both
 * in one DecodeResult. The last two tests call decodeFile with a source or sink of their own, to
 * check that a failed read or write surfaces as ReadError or WriteError. Bytes decoded before an
 * error are part of the expected result.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "decode/CodedHeader.h"
#include "decode/FileDecoder.h"
#include "format/DecodeError.h"
#include "support/CodedFile.h"
#include "support/DecodeInMemory.h"
#include "support/Examples.h"

using namespace quorle::detail;

namespace {

using Bytes = std::vector<uint8_t>;

DecodeResult success(Bytes output) {
    return {std::move(output), std::nullopt};
}
DecodeResult failure(Bytes output, int32_t code) {
    return {std::move(output), code};
}

}  // namespace

struct CodedExample {
    const char* what;
    Bytes coded;
    DecodeResult expected;
};

void PrintTo(const CodedExample& param, std::ostream* os) {
    *os << param.what;
}

class DecodeExamples : public testing::TestWithParam<CodedExample> {};

TEST_P(DecodeExamples, OutputAndError) {
    EXPECT_EQ(decodeBytes(GetParam().coded), GetParam().expected) << GetParam().what;
}

// The bodies can be traced by hand. 0x58 is 0, 10, 11 and three unused bits. In the wide case the
// end leaf comes first, so the end is 00, 0x4142 is 01 and 0x6463 is 1, and 0x68 reads 01, 1, 01,
// 00. 0x3F starts with 0, 0, 1 for x, x, end. 0x2B is 0, 0, 10, 10, 11, which ends on the last bit
// of its byte.
INSTANTIATE_TEST_SUITE_P(
    Literal, DecodeExamples,
    testing::Values(
        CodedExample{"worked example: bits 0, 10, 11", WORKED_FILE, success({'a', 'b'})},
        CodedExample{"trailing byte after the last symbol",
                     {0x04, 0x7A, 0x01, 0x00, 0x00, 0x00, 0x02, 0x02, 0x61, 0x01, 0x62, 0x02, 0x58},
                     success({'a', 'b', 'z'})},
        CodedExample{"wide symbols, trailing byte, end leaf first",
                     {0x0C, 0x7A, 0x01, 0x00, 0x00, 0x00, 0x00, 0x02, 0x41, 0x42, 0x02, 0x64, 0x63,
                      0x01, 0x68},
                     success({0x42, 0x41, 0x63, 0x64, 0x42, 0x41, 0x7A})},
        CodedExample{"smallest tree: x on 0, end on 1",
                     {0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0x01, 0x78, 0x01, 0x3F},
                     success({'x', 'x'})},
        CodedExample{"end code on a byte boundary; later bytes are never read",
                     withBody(WORKED_HEADER, {0x2B, 0xFF, 0x00}), success({'a', 'a', 'b', 'b'})}));

class DecodeDamaged : public testing::TestWithParam<DamagedFile> {};

TEST_P(DecodeDamaged, TheBytesBeforeTheErrorThenItsCode) {
    EXPECT_EQ(decodeBytes(GetParam().bytes), failure(GetParam().decoded, GetParam().error));
}

INSTANTIATE_TEST_SUITE_P(DamagedFiles, DecodeDamaged, testing::ValuesIn(damagedFiles()),
                         [](const auto& info) { return testNameOf(info.param.name); });

TEST(DecodeStream, TreeWithoutTheEndLeafDecodesUntilTheInputRunsOut) {
    // Four symbols fill the tree at depth 2; the end-of-data entry follows, unreachable.
    CodedLayout layout;
    layout.leaves = {{'a', 2}, {'b', 2}, {'c', 2}, {'d', 2}, {END_SYMBOL, 3}};
    // The codes 11, 00, 10, 01 fill exactly one byte. Bits left over could be taken for further
    // symbols, as no end code stops the decoder.
    const std::vector<int32_t> text{'d', 'a', 'c', 'b'};
    EXPECT_EQ(decodeBytes(codedFile(layout, text)), failure({'d', 'a', 'c', 'b'}, INPUT_EXHAUSTED));
}

TEST(DecodeStream, WideSymbolsAreWrittenLowByteFirst) {
    CodedLayout layout;
    layout.flags = WIDE_SYMBOLS;
    // The header stores a wide symbol high byte first, the output low byte first: 0x4142 comes out
    // as 0x42, 0x41.
    layout.leaves = {{0x4142, 1}, {0xFF00, 2}, {END_SYMBOL, 2}};
    EXPECT_EQ(decodeBytes(codedFile(layout, {0x4142, 0xFF00, 0x4142})),
              success({0x42, 0x41, 0x00, 0xFF, 0x42, 0x41}));
}

TEST(DecodeStream, TreeOf65535LevelsDecodesItsDeepestCodes) {
    // As 16-bit symbols these are 0xFFFE, 0x0000, 0x9C40 and 0xFFFE, which gives the byte pairs
    // expected below.
    const std::vector<int32_t> text{65534, 0, 40000, 65534};
    EXPECT_EQ(decodeBytes(codedFile(deepestChain(), text)),
              success({0xFE, 0xFF, 0x00, 0x00, 0x40, 0x9C, 0xFE, 0xFF}));
}

TEST(DecodeStream, AFailedReadIsNeverTakenForMoreData) {
    // Hands out the worked header and 'a' 'b', then fails.
    class FailingSource final : public ByteSource {
      public:
        size_t read(uint8_t* destination, size_t capacity) override {
            if (served) {
                // The exception has to reach the caller as it is, and not be turned into the
                // INPUT_EXHAUSTED error of a file that ends too early.
                throw ReadError{};
            }
            served = true;
            Bytes first =
                withBody(WORKED_HEADER, {0x50});  // 0, 10, 10, 0, 0, 0, then the read fails
            std::copy(first.begin(),
                      first.begin() + static_cast<long>(std::min(capacity, first.size())),
                      destination);
            return first.size();
        }
        std::optional<int64_t> size() const override { return std::nullopt; }
        bool served = false;
    };
    VectorSink sink;
    BitInput input(std::make_unique<FailingSource>());
    {
        // The block ends the buffer's life before sink.data is compared.
        OutputBuffer output(sink);
        EXPECT_THROW(decodeFile(input, output), ReadError);
    }
    EXPECT_EQ(sink.data, (Bytes{'a', 'b', 'b', 'a', 'a', 'a'}));
}

// Decoding to a full disk: the first block of output fails, and so would every
// later one. The decoder must stop there, whichever way it decodes the body,
// and not go on through 8 MiB of output.
TEST(DecodeStream, StopsAtTheFirstFailedWrite) {
    // Takes nothing and counts what it is handed.
    class FullSink final : public ByteSink {
      public:
        void write(const uint8_t*, size_t) override { ++writes; }
        // write() returns nothing, so a caller learns of the failure by asking failed(), which is
        // true from the first write on.
        bool failed() const override { return writes > 0; }
        int writes = 0;
    };
    // 'a' on code 0 and the end of data on code 1: each zero byte of the body is eight 'a's.
    Bytes coded{0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0x01, 'a', 0x01};
    coded.insert(coded.end(), 1024 * 1024, 0x00);
    coded.push_back(0x80);  // the end code
    for (const BodyDecoder decoder :
         {BodyDecoder::LANES, BodyDecoder::TABLE, BodyDecoder::TREE_WALK}) {
        FullSink sink;
        BitInput input(std::make_unique<MemorySource>(coded));
        // The whole output would be 128 blocks of 64 KiB, so a decoder that carried on would push
        // the count well past 1.
        OutputBuffer output(sink, 64 * 1024);
        EXPECT_THROW(decodeFile(input, output, decoder), WriteError);
        EXPECT_EQ(sink.writes, 1) << static_cast<int>(decoder);
    }
}

// Every decoding entry point of the C interface against the tree walk, over
// one table of coded files: the worked examples, damaged and cut files, the
// decoder's fuzz corpus and random trees large and small. Each must give the
// same bytes, the same error and the same count of input taken: up to the
// byte that holds the last bit read (the end of the end-of-data code, or the
// bit that named no code), or everything when the data ran out.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "capi/DecoderTestHooks.h"
#include "decode/BitInput.h"
#include "decode/CodedHeader.h"
#include "decode/FileDecoder.h"
#include "decode/OutputBuffer.h"
#include "decode/ParallelDecode.h"
#include "format/DecodeError.h"
#include "quorle/quorle.h"
#include "support/BitWriter.h"
#include "support/ByteCallbacks.h"
#include "support/CodedFile.h"
#include "support/DecodeInMemory.h"
#include "support/Examples.h"
#include "support/RandomCode.h"
#include "tree/BuildTree.h"

using namespace quorle::detail;

namespace {

using Bytes = std::vector<uint8_t>;

struct DecoderDeleter {
    void operator()(quorle_decoder* decoder) const { quorle_decoder_free(decoder); }
};
using DecoderPtr = std::unique_ptr<quorle_decoder, DecoderDeleter>;

DecodeOutcome outcomeOf(quorle_status status, const quorle_result& result, Bytes output) {
    EXPECT_TRUE(status == QUORLE_OK || status == QUORLE_ERROR) << "status " << status;
    EXPECT_EQ(status == QUORLE_OK, result.error == QUORLE_ERROR_NONE);
    EXPECT_EQ(result.written, output.size());
    return {std::move(output), result.error, result.consumed};
}

// Whole buffer, into room of the bound the header gives.
DecodeOutcome wholeBuffer(quorle_decoder* decoder, const Bytes& coded) {
    Bytes output(quorle_decode_bound(coded.data(), coded.size()));
    quorle_result result{};
    const quorle_status status =
        decoder ? quorle_decoder_decode(decoder, output.data(), output.size(), coded.data(),
                                        coded.size(), &result)
                : quorle_decode(output.data(), output.size(), coded.data(), coded.size(), &result);
    output.resize(std::min(output.size(), result.written));
    return outcomeOf(status, result, std::move(output));
}

DecodeOutcome callbacks(quorle_decoder* decoder, const Bytes& coded, size_t chunk) {
    ByteReader reader{coded, chunk};
    ByteWriter writer;
    quorle_result result{};
    const quorle_status status = quorle_decoder_decode_callbacks(
        decoder, ByteReader::read, &reader, ByteWriter::write, &writer, &result);
    return outcomeOf(status, result, std::move(writer.bytes));
}

// Streaming: each call offers `chunk` more input bytes and `room` bytes of
// output room. All input offered is taken before more is asked for, but for
// an unfinished code; output room runs out only when it is full.
DecodeOutcome streaming(quorle_decoder* decoder, const Bytes& coded, size_t chunk, size_t room) {
    quorle_decoder_reset(decoder);
    DecodeOutcome outcome;
    Bytes space(room);
    quorle_in_buffer in{coded.data(), 0, 0};
    for (size_t calls = 0;; ++calls) {
        if (calls > 100'000'000) {
            ADD_FAILURE() << "no progress";
            break;
        }
        quorle_out_buffer out{space.data(), space.size(), 0};
        const int last = in.size == coded.size();
        const quorle_status status = quorle_decoder_run(decoder, &out, &in, last);
        outcome.output.insert(outcome.output.end(), space.begin(),
                              space.begin() + static_cast<long>(out.pos));
        if (status == QUORLE_OK || status == QUORLE_ERROR) {
            // Finished for good: the same answer again, taking and giving nothing.
            out.pos = 0;
            const size_t taken = in.pos;
            EXPECT_EQ(quorle_decoder_run(decoder, &out, &in, last), status);
            EXPECT_EQ(out.pos, 0u);
            EXPECT_EQ(in.pos, taken);
            outcome.error = quorle_decoder_error(decoder);
            EXPECT_EQ(status == QUORLE_OK, outcome.error == QUORLE_ERROR_NONE);
            break;
        }
        if (status == QUORLE_NEED_OUTPUT) {
            EXPECT_EQ(out.pos, out.size) << "output room left";
        } else {
            EXPECT_EQ(status, QUORLE_NEED_INPUT);
            EXPECT_EQ(in.pos, in.size) << "input left untaken";
            if (status != QUORLE_NEED_INPUT || last) {
                ADD_FAILURE() << "status " << status << (last ? " after the last input" : "");
                break;
            }
            in.size = std::min(coded.size(), in.size + chunk);
        }
    }
    outcome.consumed = in.pos;
    return outcome;
}

struct Case {
    std::string name;
    Bytes coded;
};

void PrintTo(const Case& c, std::ostream* os) {
    *os << c.name;
}

std::vector<Case> literalCases() {
    return {
        {"worked_example", withBody(WORKED_HEADER, {0x58})},
        {"trailing_byte",
         {0x04, 0x7A, 0x01, 0x00, 0x00, 0x00, 0x02, 0x02, 0x61, 0x01, 0x62, 0x02, 0x58}},
        {"wide_trailing_end_first",
         {0x0C, 0x7A, 0x01, 0x00, 0x00, 0x00, 0x00, 0x02, 0x41, 0x42, 0x02, 0x64, 0x63, 0x01,
          0x68}},
        {"smallest_tree", {0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0x01, 0x78, 0x01, 0x3F}},
        {"end_on_byte_boundary_then_more", withBody(WORKED_HEADER, {0x2B, 0xFF, 0x00})},
        {"body_runs_out", withBody(WORKED_HEADER, {0x52})},
        {"no_body", WORKED_HEADER},
        {"empty", {}},
        {"single_byte", {0x00}},
        {"rebuild_reaches_empty_slot",
         withBody({0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0x01, 0x78, 0x02}, {0x00})},
        // The count's 16 bits name 65536 entries: more than narrow symbols have.
        {"count_beyond_capacity", {0x02, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0x00, 0x01}},
        // endIndex 0x80000000, negative.
        {"end_index_negative", {0x00, 0x01, 0x80, 0x00, 0x00, 0x00, 0x02, 0x61, 0x01}},
        {"end_length_zero", {0x00, 0x01, 0x00, 0x00, 0x00, 0x02, 0x00, 0x61, 0x01, 0x62, 0x02}},
    };
}

// A text over a tree of a few dozen leaves, cut at several places of the
// header and the body.
std::vector<Case> cutCases() {
    CodedLayout layout;
    layout.flags = TRAILING_BYTE;
    layout.trailingByte = '!';
    std::vector<int32_t> depths{2, 3, 3, 4, 4, 5, 5, 5, 6, 6, 6, 6};
    int32_t symbol = 'a';
    for (int32_t depth : depths) {
        layout.leaves.push_back({symbol++, depth});
    }
    layout.leaves.push_back({END_SYMBOL, 6});
    layout.leaves.push_back({symbol++, 3});
    layout.leaves.push_back({symbol++, 3});
    std::vector<int32_t> text;
    for (int i = 0; i < 3000; ++i) {
        text.push_back('a' + (i * 7 + i / 5) % 14);
    }
    const Bytes whole = codedFile(layout, text);
    std::vector<Case> cases{{"text", whole}};
    for (size_t cut :
         {size_t{3}, size_t{20}, size_t{33}, size_t{34}, whole.size() / 2, whole.size() - 1}) {
        cases.push_back({"text_cut_at_" + std::to_string(cut),
                         Bytes(whole.begin(), whole.begin() + static_cast<long>(cut))});
    }
    Bytes damaged = whole;
    damaged[whole.size() / 3] ^= 0x10;
    cases.push_back({"text_one_bit_flipped", damaged});
    Bytes longer = whole;
    longer.insert(longer.end(), 5000, 0xA5);
    cases.push_back({"text_then_other_bytes", longer});
    return cases;
}

std::vector<Case> corpusCases() {
    std::vector<Case> cases;
    const std::filesystem::path folder =
        std::filesystem::path(QUORLE_SOURCE_DIR) / "fuzz" / "corpus" / "decode";
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        std::ifstream in(entry.path(), std::ios::binary);
        std::string name = "corpus_" + entry.path().stem().string();
        std::replace(name.begin(), name.end(), '-', '_');
        cases.push_back({name, Bytes{std::istreambuf_iterator<char>(in), {}}});
    }
    std::sort(cases.begin(), cases.end(),
              [](const Case& a, const Case& b) { return a.name < b.name; });
    return cases;
}

std::vector<Case> randomCases() {
    Random random(4242);
    std::vector<Case> cases;
    for (int i = 0; i < 12; ++i) {
        const bool wide = i % 3 == 2;
        const RandomCode code = randomCode(random, wide, wide ? 3000 : 257);
        cases.push_back({"random_" + std::to_string(i), randomFile(random, code, 3000)});
    }
    // Long enough for the lanes: a large narrow tree, and the same file with
    // other bytes after the end code.
    CodedLayout layout;
    layout.flags = TRAILING_BYTE;
    layout.trailingByte = 7;
    for (int32_t depth : randomDepths(random, 200, 20, false)) {
        layout.leaves.push_back({static_cast<int32_t>(layout.leaves.size()), depth});
    }
    layout.leaves[100].symbol = END_SYMBOL;
    std::vector<int32_t> body;
    for (int i = 0; i < 24000; ++i) {
        const auto leaf = static_cast<int32_t>(uniform(random, 0, 198));
        body.push_back(leaf < 100 ? leaf : leaf + 1);
    }
    const Bytes large = codedFile(layout, body);
    cases.push_back({"large_tree_lanes", large});
    Bytes followed = large;
    const Bytes more = randomBytes(random, 20000);
    followed.insert(followed.end(), more.begin(), more.end());
    cases.push_back({"large_tree_lanes_then_other_bytes", followed});
    return cases;
}

std::vector<Case> allCases() {
    std::vector<Case> cases = literalCases();
    for (auto more : {cutCases(), corpusCases(), randomCases()}) {
        cases.insert(cases.end(), more.begin(), more.end());
    }
    return cases;
}

class DecoderEntryPoints : public testing::TestWithParam<Case> {};

TEST_P(DecoderEntryPoints, MatchTheTreeWalk) {
    const Bytes& coded = GetParam().coded;
    const DecodeOutcome expected = referenceDecode(coded);
    const DecoderPtr decoder(quorle_decoder_create());
    ASSERT_NE(decoder, nullptr);

    EXPECT_EQ(wholeBuffer(nullptr, coded), expected) << "one-shot";
    EXPECT_EQ(wholeBuffer(decoder.get(), coded), expected) << "reused decoder";
#ifdef QUORLE_TEST_HOOKS
    {
        // On three threads, in chunks of a few dozen bytes; a stream in
        // windows of a few hundred.
        ChunkLayout layout;
        layout.chunkBits = 389;
        layout.markCount = 16;
        layout.windowBytes = 300;
        setTestChunkLayout(decoder.get(), &layout);
        ASSERT_EQ(quorle_decoder_set_threads(decoder.get(), 3), 0);
        EXPECT_EQ(wholeBuffer(decoder.get(), coded), expected) << "three threads";
        EXPECT_EQ(callbacks(decoder.get(), coded, 100), expected) << "three threads, reads of 100";
        for (const auto& [chunk, room] :
             {std::pair{size_t{700}, size_t{13}}, std::pair{coded.size() + 1, size_t{1} << 20}}) {
            EXPECT_EQ(streaming(decoder.get(), coded, chunk, room), expected)
                << "three threads, streaming in chunks of " << chunk << ", room " << room;
        }
        ASSERT_EQ(quorle_decoder_set_threads(decoder.get(), 1), 0);
        setTestChunkLayout(decoder.get(), nullptr);
    }
#endif
    if (expected.output.size() > 13) {
        // Room for less than the output: what fits is written, then the call stops.
        Bytes room(13);
        quorle_result result{};
        EXPECT_EQ(quorle_decoder_decode(decoder.get(), room.data(), room.size(), coded.data(),
                                        coded.size(), &result),
                  QUORLE_NEED_OUTPUT);
        EXPECT_EQ(result.written, room.size());
        EXPECT_TRUE(std::equal(room.begin(), room.end(), expected.output.begin()));
    }
    for (size_t chunk : {size_t{1}, size_t{7}, size_t{4096}, coded.size() + 1}) {
        EXPECT_EQ(callbacks(decoder.get(), coded, chunk), expected) << "reads of " << chunk;
        for (size_t room : {size_t{1}, size_t{13}, size_t{1} << 20}) {
            EXPECT_EQ(streaming(decoder.get(), coded, std::max<size_t>(chunk, 1), room), expected)
                << "input chunks of " << chunk << ", output room " << room;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Files, DecoderEntryPoints, testing::ValuesIn(allCases()),
                         [](const testing::TestParamInfo<Case>& info) { return info.param.name; });

// A decoder keeps its leaf list and tables from one input to the next: what an
// input left behind must never change how the next one decodes. Every case in
// turn through one decoder, twice, so that each follows others of all shapes.
TEST(ReusedDecoder, DecodesEachInputAsAFreshOneWould) {
    const std::vector<Case> cases = allCases();
    const DecoderPtr decoder(quorle_decoder_create());
    ASSERT_NE(decoder, nullptr);
    for (int round = 0; round < 2; ++round) {
        for (size_t i = 0; i < cases.size(); ++i) {
            // Backwards the second time: each case then follows other neighbours.
            const Case& c = cases[round == 0 ? i : cases.size() - 1 - i];
            EXPECT_EQ(wholeBuffer(decoder.get(), c.coded), referenceDecode(c.coded)) << c.name;
        }
    }
}

TEST(ReusedDecoder, LeavesOfTheLastHeaderNeverCompleteTheNextTree) {
    // The worked header leaves the end-of-data leaf, length 2, in slot 2.
    const Bytes first = withBody(WORKED_HEADER, {0x58});
    // 'a' on 0 and the end-of-data leaf at depth 2 leave the tree open: slot 2
    // is empty, so the header names no tree, whatever the slot held before.
    const Bytes open = withBody({0x00,                    // flags
                                 0x00,                    // N - 1: one symbol
                                 0x00, 0x00, 0x00, 0x01,  // endIndex 1
                                 0x02,                    // endLength 2
                                 0x61, 0x01},             // 'a', length 1
                                {0x80});
    const DecoderPtr decoder(quorle_decoder_create());
    ASSERT_NE(decoder, nullptr);
    ASSERT_EQ(wholeBuffer(decoder.get(), first), referenceDecode(first));
    const DecodeOutcome expected = referenceDecode(open);
    EXPECT_EQ(expected.error, QUORLE_ERROR_NO_SUCH_CODE);
    EXPECT_EQ(wholeBuffer(decoder.get(), open), expected);
}

}  // namespace

namespace {

struct Fault {
    const char* what;
    Bytes coded;
    int goodReads;
    int goodWrites;
    quorle_status status;
    int error;
    int writes;  // calls of the write function
};

}  // namespace

TEST(DecoderCallbacks, FailedReadsAndWritesHaveStatusesOfTheirOwn) {
    const Bytes cut = withBody(WORKED_HEADER, {0x52});
    const Bytes whole = withBody(WORKED_HEADER, {0x58});
    const DecoderPtr decoder(quorle_decoder_create());
    for (const Fault& fault : {
             Fault{"a read fails", whole, 2, 100, QUORLE_READ_ERROR, QUORLE_ERROR_NONE, 0},
             Fault{"the write fails", whole, 100, 0, QUORLE_WRITE_ERROR, QUORLE_ERROR_NONE, 1},
             Fault{"the data ends, then the write fails", cut, 100, 0, QUORLE_WRITE_ERROR,
                   QUORLE_ERROR_INPUT_EXHAUSTED, 1},
             Fault{"the data ends, the bytes before are written", cut, 100, 100, QUORLE_ERROR,
                   QUORLE_ERROR_INPUT_EXHAUSTED, 1},
         }) {
        // Reads of 4 bytes that fail after `goodReads`, writes that fail from `goodWrites` on.
        ByteReader reader{fault.coded, 4, fault.goodReads};
        ByteWriter writer{.failAt = fault.goodWrites};
        quorle_result result{};
        EXPECT_EQ(quorle_decoder_decode_callbacks(decoder.get(), ByteReader::read, &reader,
                                                  ByteWriter::write, &writer, &result),
                  fault.status)
            << fault.what;
        EXPECT_EQ(result.error, fault.error) << fault.what;
        EXPECT_EQ(writer.calls, fault.writes) << fault.what;
    }
}

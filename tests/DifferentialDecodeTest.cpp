// The table decoder, in one lane and in lanes, against the tree walk: random
// code trees of every shape, random bodies cut anywhere, random garbage, small
// input chunks and small output buffers, and trees with missing nodes. All
// must write the same bytes and end with the same error. The lanes run on
// small windows here, so that short bodies go through many runs of them, and
// in every build of their kernel the processor runs.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <numeric>
#include <optional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "decode/BitInput.h"
#include "decode/CodedHeader.h"
#include "decode/FileDecoder.h"
#include "decode/KernelBuild.h"
#include "decode/OutputBuffer.h"
#include "decode/TableDecoder.h"
#include "format/DecodeError.h"
#include "io/CallerSink.h"
#include "io/CallerSource.h"
#include "support/BitWriter.h"
#include "support/CodedFile.h"
#include "support/DecodeInMemory.h"
#include "support/RandomCode.h"
#include "tree/BuildTree.h"

using namespace quorle::detail;

namespace {

using Bytes = std::vector<uint8_t>;
// Reads of at most `chunk` bytes from a source of unknown size, as from a
// pipe, into an output buffer of `outputCapacity`.
struct Plumbing {
    size_t chunk = SIZE_MAX;       // largest read the source gives
    size_t outputCapacity = 4096;  // the output buffer's size
};

Plumbing randomPlumbing(Random& random) {
    Plumbing plumbing;
    if (chance(random, 0.3)) {
        plumbing.chunk = static_cast<size_t>(uniform(random, 1, 300));
    }
    if (chance(random, 0.3)) {
        plumbing.outputCapacity = static_cast<size_t>(uniform(random, 1, 64));
    }
    return plumbing;
}

MemoryDecoding through(const Plumbing& plumbing) {
    MemoryDecoding how;
    how.chunk = plumbing.chunk;
    how.sizeKnown = false;
    how.outputCapacity = plumbing.outputCapacity;
    return how;
}

DecodeOutcome decodeWith(const Bytes& coded, BodyDecoder decoder, const Plumbing& plumbing) {
    MemoryDecoding how = through(plumbing);
    how.decoder = decoder;
    return decodeInMemory(coded, how);
}

// Lanes over windows of at most a few KiB, each lane marking a few entries.
LaneLayout randomLanes(Random& random) {
    LaneLayout lanes;
    lanes.windowBytes = static_cast<size_t>(uniform(random, 64, 4096));
    lanes.minWindowBytes = static_cast<size_t>(uniform(random, 1, 256));
    lanes.markCount = static_cast<size_t>(uniform(random, 1, 64));
    return lanes;
}

DecodeOutcome decodeInLanes(const Bytes& coded, const LaneLayout& lanes, const Plumbing& plumbing) {
    MemoryDecoding how = through(plumbing);
    how.lanes = lanes;
    return decodeInMemory(coded, how);
}

void expectSame(const DecodeOutcome& walked, const DecodeOutcome& other, const char* decoder,
                int round) {
    ASSERT_EQ(other.error, walked.error) << decoder << ", round " << round;
    ASSERT_EQ(other.output, walked.output) << decoder << ", round " << round;
}

const char* nameOf(KernelBuild build) {
    return build == KernelBuild::BMI2 ? "small lanes, BMI2 kernel" : "small lanes, portable kernel";
}

// Lanes on `lanes` against the tree walk's `walked`, in every build of the
// kernel this processor runs.
void expectSameInLanes(const DecodeOutcome& walked, const Bytes& coded, LaneLayout lanes,
                       const Plumbing& plumbing, int round) {
    for (const KernelBuild build : runnableKernelBuilds()) {
        lanes.kernel = build;
        expectSame(walked, decodeInLanes(coded, lanes, plumbing), nameOf(build), round);
    }
}

// The tree walk against one lane and against lanes on `lanes`. (The
// program's own layout takes bodies this short in one lane.)
void expectSameDecoding(const Bytes& coded, const Plumbing& plumbing, const LaneLayout& lanes,
                        int round) {
    const DecodeOutcome walked = decodeWith(coded, BodyDecoder::TREE_WALK, Plumbing{});
    expectSame(walked, decodeWith(coded, BodyDecoder::TABLE, plumbing), "one lane", round);
    expectSameInLanes(walked, coded, lanes, plumbing, round);
}

// The code of random bytes: 255 of them on 8 bits, one byte and the end
// code on 9.
CodedLayout randomBytesLayout() {
    CodedLayout flat;
    for (int32_t symbol = 0; symbol < 256; ++symbol) {
        flat.leaves.push_back({symbol, symbol == 255 ? 9 : 8});
    }
    flat.leaves.push_back({END_SYMBOL, 9});
    return flat;
}

std::vector<int32_t> everyByte() {
    std::vector<int32_t> bytes(256);
    std::iota(bytes.begin(), bytes.end(), 0);
    return bytes;
}

}  // namespace

TEST(DifferentialDecode, NarrowSymbolsOfRandomTrees) {
    Random random(20240611);
    for (int round = 0; round < 500; ++round) {
        const RandomCode code = randomCode(random, false, 257);
        expectSameDecoding(randomFile(random, code), randomPlumbing(random), randomLanes(random),
                           round);
    }
}

TEST(DifferentialDecode, WideSymbolsOfRandomTrees) {
    Random random(77031);
    for (int round = 0; round < 150; ++round) {
        const RandomCode code = randomCode(random, true, chance(random, 0.1) ? 5000 : 300);
        expectSameDecoding(randomFile(random, code), randomPlumbing(random), randomLanes(random),
                           round);
    }
}

TEST(DifferentialDecode, WidestAndDeepestTrees) {
    Random random(5);
    // Every 16-bit symbol and the end leaf: 65535 leaves of 16 bits, two of 17.
    CodedLayout full;
    full.flags = WIDE_SYMBOLS | LONG_COUNT | TRAILING_BYTE;
    full.trailingByte = 0x55;
    for (int32_t symbol = 0; symbol < 65536; ++symbol) {
        full.leaves.push_back({symbol, symbol == 65535 ? 17 : 16});
    }
    full.leaves.push_back({END_SYMBOL, 17});
    // One path 65535 levels deep, a leaf hanging off every level.
    CodedLayout chain;
    chain.flags = WIDE_SYMBOLS | LONG_COUNT | LONG_LENGTHS;
    for (int32_t i = 0; i < 65535; ++i) {
        chain.leaves.push_back({i, i + 1});
    }
    chain.leaves.push_back({END_SYMBOL, 65535});

    const std::vector<int32_t> text{0, 1, 7, 300, 65534, 12, 65534, 2, 40000};
    expectSameDecoding(codedFile(full, text), randomPlumbing(random), randomLanes(random), 0);
    BitWriter garbage;
    writeHeader(garbage, full);
    garbage.putBytes(randomBytes(random, 4000));
    expectSameDecoding(garbage.bytes(), randomPlumbing(random), randomLanes(random), 1);
    // Cut inside the end code, 65535 bits long.
    Bytes deep = codedFile(chain, text);
    deep.resize(deep.size() - 5000);
    expectSameDecoding(deep, randomPlumbing(random), randomLanes(random), 2);
}

TEST(DifferentialDecode, LongCodesCutAtEveryByte) {
    // A chain down to depth 9 (codes 0, 10, ..., 111111110), then four leaves
    // of 11 bits under 111111111: a body of those fills every lookup of a
    // round with a whole 11-bit code, up to the very last bytes.
    CodedLayout layout;
    for (int32_t depth = 1; depth <= 9; ++depth) {
        layout.leaves.push_back({'a' + depth, depth});
    }
    for (int32_t symbol : {'w', 'x', 'y'}) {
        layout.leaves.push_back({symbol, 11});
    }
    layout.leaves.push_back({END_SYMBOL, 11});
    Random random(11);
    std::vector<int32_t> text;
    for (int i = 0; i < 120; ++i) {
        text.push_back('w' + static_cast<int32_t>(uniform(random, 0, 2)));
    }
    const Bytes coded = codedFile(layout, text);
    for (size_t size = 1; size <= coded.size(); ++size) {
        expectSameDecoding(Bytes(coded.begin(), coded.begin() + static_cast<long>(size)),
                           Plumbing{}, randomLanes(random), static_cast<int>(size));
    }
}

// An 8-bit code with 1/64 of its code space in 12-bit codes, which takes the
// wide first level: its lanes run at that width with 8-bit symbols.
TEST(DifferentialDecode, NarrowCodeOnTheWideFirstLevel) {
    CodedLayout layout;
    for (int32_t depth = 1; depth <= 6; ++depth) {
        layout.leaves.push_back({'a' + depth, depth});
    }
    for (int32_t symbol = 128; symbol < 191; ++symbol) {
        layout.leaves.push_back({symbol, 12});
    }
    layout.leaves.push_back({END_SYMBOL, 12});
    Random random(12);
    std::vector<int32_t> text;
    for (int i = 0; i < 30000; ++i) {
        text.push_back(chance(random, 0.05) ? static_cast<int32_t>(uniform(random, 128, 190))
                                            : 'a' + static_cast<int32_t>(uniform(random, 1, 6)));
    }
    const Bytes coded = codedFile(layout, text);
    for (int round = 0; round < 8; ++round) {
        expectSameDecoding(coded, randomPlumbing(random), randomLanes(random), round);
    }
}

namespace {

// Drops children at random, as a rebuild that ran out of memory would.
void dropNodes(Random& random, CodeNode& root, double p) {
    std::vector<CodeBranch*> pending{static_cast<CodeBranch*>(&root)};
    while (!pending.empty()) {
        CodeBranch* branch = pending.back();
        pending.pop_back();
        for (std::unique_ptr<CodeNode>* side : {&branch->zeroChild, &branch->oneChild}) {
            if (*side && chance(random, p)) {
                side->reset();
            } else if (*side && !(*side)->isLeaf()) {
                pending.push_back(static_cast<CodeBranch*>(side->get()));
            }
        }
    }
}

DecodeResult decodeBodyWith(const Bytes& body, const CodeNode* root, const CodedHeader& header,
                            BodyDecoder decoder, const LaneLayout& lanes = {}) {
    DecodeResult result;
    VectorSink sink;
    {
        BitInput input(std::make_unique<MemorySource>(body));
        OutputBuffer output(sink);
        try {
            if (decoder == BodyDecoder::LANES) {
                decodeByTable(input, root, header, output, lanes);
            } else if (decoder == BodyDecoder::TABLE) {
                decodeByTable(input, root, header, output);
            } else {
                decodeByTreeWalk(input, root, header, output);
            }
        } catch (const DecodeError& error) {
            result.error = error.code;
        }
    }
    result.output = sink.data;
    return result;
}

}  // namespace

TEST(DifferentialDecode, TreesWithMissingNodes) {
    Random random(99);
    for (int round = 0; round < 150; ++round) {
        const bool wide = chance(random, 0.3);
        const RandomCode code = randomCode(random, wide, wide ? 2000 : 257);
        LeafList leaves(wide ? WIDE_LEAF_CAPACITY : NARROW_LEAF_CAPACITY);
        std::copy(code.layout.leaves.begin(), code.layout.leaves.end(), leaves.entries.begin());
        int32_t index = 0;
        std::unique_ptr<CodeNode> root = buildTree(index, leaves, 0);
        dropNodes(random, *root, chance(random, 0.5) ? 0.01 : 0.2);
        CodedHeader header;
        header.flags = code.layout.flags;
        header.trailingByte = chance(random, 0.5) ? 0x33 : -1;
        const Bytes body = randomBytes(random, static_cast<size_t>(uniform(random, 0, 600)));
        const DecodeResult walked =
            decodeBodyWith(body, root.get(), header, BodyDecoder::TREE_WALK);
        ASSERT_EQ(decodeBodyWith(body, root.get(), header, BodyDecoder::TABLE), walked)
            << "round " << round;
        LaneLayout lanes = randomLanes(random);
        for (const KernelBuild build : runnableKernelBuilds()) {
            lanes.kernel = build;
            ASSERT_EQ(decodeBodyWith(body, root.get(), header, BodyDecoder::LANES, lanes), walked)
                << "round " << round << ", " << nameOf(build);
        }
    }
    // No root at all: the first bit read leads nowhere.
    const CodedHeader narrow;
    EXPECT_EQ(decodeBodyWith({0x80}, nullptr, narrow, BodyDecoder::TABLE),
              (DecodeResult{{}, NO_SUCH_CODE}));
    EXPECT_EQ(decodeBodyWith({}, nullptr, narrow, BodyDecoder::TABLE),
              (DecodeResult{{}, INPUT_EXHAUSTED}));
}

// The code of random bytes (255 of them on 8 bits, one byte and the end code
// on 9), which the decoder takes through a byte map, with a few of its nodes
// gone: the bytes leading to them are escapes, and the body stops at the
// first code through one, as the walk does, wherever it falls in a block.
TEST(DifferentialDecode, NearFlatCodesWithMissingNodes) {
    Random random(98);
    const std::vector<LeafEntry> flat = randomBytesLayout().leaves;
    const std::map<int32_t, std::string> codes = leafCodes(flat, everyByte());
    for (int round = 0; round < 40; ++round) {
        BitWriter body;
        for (int i = 0; i < 20000; ++i) {
            body.putCode(codes.at(static_cast<int32_t>(uniform(random, 0, 255))));
        }
        LeafList leaves(NARROW_LEAF_CAPACITY);
        std::copy(flat.begin(), flat.end(), leaves.entries.begin());
        int32_t index = 0;
        std::unique_ptr<CodeNode> root = buildTree(index, leaves, 0);
        dropNodes(random, *root, 0.002);
        const CodedHeader header;
        const DecodeResult walked =
            decodeBodyWith(body.bytes(), root.get(), header, BodyDecoder::TREE_WALK);
        ASSERT_EQ(decodeBodyWith(body.bytes(), root.get(), header, BodyDecoder::TABLE), walked)
            << "round " << round;
        ASSERT_EQ(decodeBodyWith(body.bytes(), root.get(), header, BodyDecoder::LANES), walked)
            << "round " << round;
    }
}

namespace {

// A coded file of `count` symbols drawn from `symbols` (each from a few, when
// `runs`, so that the body has stretches of one code), then the end code.
Bytes longFile(Random& random, const CodedLayout& layout, const std::vector<int32_t>& symbols,
               size_t count) {
    std::vector<int32_t> text(count);
    for (int32_t& symbol : text) {
        symbol = symbols[static_cast<size_t>(
            uniform(random, 0, static_cast<int64_t>(symbols.size()) - 1))];
    }
    return codedFile(layout, text);
}

// The file whole, cut at a few random points, and with garbage after it:
// the tree walk against lanes on the program's layout and on windows of a
// few KiB (several runs of the lanes, and lanes that fall back).
void expectSameForLongFile(Random& random, const Bytes& coded) {
    std::vector<Bytes> files{coded};
    for (int i = 0; i < 3; ++i) {
        const auto size = static_cast<size_t>(uniform(random, 1, int64_t(coded.size()) - 1));
        files.emplace_back(coded.begin(), coded.begin() + static_cast<long>(size));
    }
    Bytes extended = coded;
    const Bytes garbage = randomBytes(random, 5000);
    extended.insert(extended.end(), garbage.begin(), garbage.end());
    files.push_back(extended);
    for (size_t i = 0; i < files.size(); ++i) {
        const DecodeOutcome walked = decodeWith(files[i], BodyDecoder::TREE_WALK, Plumbing{});
        expectSame(walked, decodeWith(files[i], BodyDecoder::LANES, Plumbing{}), "lanes",
                   static_cast<int>(i));
        LaneLayout lanes = randomLanes(random);
        lanes.windowBytes *= 4;
        lanes.markCount *= 8;
        expectSameInLanes(walked, files[i], lanes, randomPlumbing(random), static_cast<int>(i));
    }
}

}  // namespace

TEST(DifferentialDecode, LanesOnLongBodiesOfRandomTrees) {
    Random random(424242);
    for (int round = 0; round < 12; ++round) {
        const bool wide = round % 3 == 2;
        const RandomCode code = randomCode(random, wide, wide ? 3000 : 257);
        if (!code.hasEnd) {
            continue;  // the end code of such a file is not in the tree
        }
        SCOPED_TRACE(round);
        expectSameForLongFile(random, longFile(random, code.layout, code.symbols, 60000));
    }
}

TEST(DifferentialDecode, LanesWhereCodesResynchroniseSlowlyOrMeetTheEndCode) {
    Random random(8);
    // Every byte value: 255 of them on 8 bits, one and the end code on 9. A
    // lane started off a boundary stays off for hundreds of codes and reads
    // the end code often on the way; on small windows, window after window
    // has no lane that joins, and the lanes give up.
    const CodedLayout flat = randomBytesLayout();
    const std::vector<int32_t> bytes = everyByte();
    // Every code on 8 bits, the end code among them: a lane started inside a
    // code never resynchronises, so the lanes start on whole bytes of the body.
    CodedLayout allEight;
    for (int32_t symbol = 0; symbol < 256; ++symbol) {
        allEight.leaves.push_back({symbol == 200 ? END_SYMBOL : symbol, 8});
    }
    std::vector<int32_t> notTheEnd(bytes);
    notTheEnd.erase(notTheEnd.begin() + 200);
    // 'a' on 0, the end on 10, 'b' on 11: "ba" reads as the end code from
    // the second bit of every 'b'.
    CodedLayout shortEnd;
    shortEnd.flags = TRAILING_BYTE;
    shortEnd.trailingByte = '!';
    shortEnd.leaves = {{'a', 1}, {END_SYMBOL, 2}, {'b', 2}};
    {
        SCOPED_TRACE("flat");
        expectSameForLongFile(random, longFile(random, flat, bytes, 300000));
    }
    {
        SCOPED_TRACE("all on 8 bits");
        expectSameForLongFile(random, longFile(random, allEight, notTheEnd, 600000));
    }
    {
        SCOPED_TRACE("short end");
        expectSameForLongFile(random, longFile(random, shortEnd, {'a', 'b'}, 400000));
    }
}

namespace {

// The whole-buffer path, as quorle_decoder_decode takes it: the coded bytes
// read where they lie, and the output written in place into room of
// `capacity` bytes, the last bytes of which a decoder that stores a round at
// a time leaves to the buffer. One lane without `lanes`.
struct InPlace {
    DecodeOutcome outcome;
    bool full = false;  // the room ran out
};

InPlace decodeInPlace(const Bytes& coded, size_t capacity, const std::optional<LaneLayout>& lanes) {
    InputSpan in{coded.data(), coded.size(), 0};
    Bytes room(capacity);
    OutputSpan out{room.data(), room.size(), 0};
    auto owned = std::make_unique<CallerSource>();
    CallerSource& source = *owned;
    source.attachWhole(&in);
    CallerSink sink;
    sink.attach(&out, true);
    BitInput input(std::move(owned));
    InPlace result;
    {
        OutputBuffer output(sink);
        output.followSink();
        try {
            if (!input.isEmpty()) {
                const CodedHeader header = readHeader(input);
                int32_t index = 0;
                const std::unique_ptr<CodeNode> root = buildTree(index, header.leaves, 0);
                decodeByTable(input, root.get(), header, output, lanes);
            }
            output.flush();
        } catch (const DecodeError& error) {
            result.outcome.error = error.code;
            try {
                output.flush();  // the bytes before the error, as far as they fit
            } catch (const OutputFull&) {
                result.full = true;
            }
        } catch (const OutputFull&) {
            result.full = true;
        }
        output.discard();
    }
    result.outcome.output.assign(room.begin(), room.begin() + static_cast<long>(out.pos));
    result.outcome.consumed = source.taken - (input.blockEnd() - (input.bitCursor() + 7) / 8);
    return result;
}

// Room of exactly the walk's output, much more, and one byte less: then the
// room is filled with the walk's first bytes and the decoding stops.
void expectSameInPlace(const DecodeOutcome& walked, const Bytes& coded,
                       const std::optional<LaneLayout>& lanes, const std::string& what) {
    const size_t size = walked.output.size();
    for (const size_t capacity : {size, size + 100'000}) {
        const InPlace got = decodeInPlace(coded, capacity, lanes);
        ASSERT_FALSE(got.full) << what << ", room " << capacity;
        ASSERT_EQ(got.outcome, walked) << what << ", room " << capacity;
    }
    if (size > 0) {
        const InPlace got = decodeInPlace(coded, size - 1, lanes);
        ASSERT_TRUE(got.full) << what << ", room one short";
        ASSERT_EQ(got.outcome.output, Bytes(walked.output.begin(), walked.output.end() - 1))
            << what << ", room one short";
    }
}

// `coded` whole, ending at every byte of its last 64, damaged at a few bytes
// of its body and followed by garbage: the whole-buffer path in one lane and
// in lanes, in every kernel build, against the tree walk.
void expectSameWholeBuffer(Random& random, const Bytes& coded) {
    std::vector<std::pair<std::string, Bytes>> files{{"whole", coded}};
    for (size_t cut = 1; cut <= std::min<size_t>(64, coded.size()); ++cut) {
        files.emplace_back("ending " + std::to_string(cut) + " bytes early",
                           Bytes(coded.begin(), coded.end() - static_cast<long>(cut)));
    }
    for (int i = 0; i < 4; ++i) {
        Bytes damaged = coded;
        for (int flips = 0; flips < 3; ++flips) {
            const auto at = static_cast<size_t>(
                uniform(random, static_cast<int64_t>(coded.size() / 2), int64_t(coded.size()) - 1));
            damaged[at] ^= static_cast<uint8_t>(uniform(random, 1, 255));
        }
        files.emplace_back("damaged " + std::to_string(i), std::move(damaged));
    }
    Bytes extended = coded;
    const Bytes garbage = randomBytes(random, 300);
    extended.insert(extended.end(), garbage.begin(), garbage.end());
    files.emplace_back("garbage after", std::move(extended));
    for (size_t i = 0; i < files.size(); ++i) {
        const auto& [name, file] = files[i];
        const DecodeOutcome walked = decodeWith(file, BodyDecoder::TREE_WALK, Plumbing{});
        expectSameInPlace(walked, file, std::nullopt, name + ", one lane");
        for (const KernelBuild build : runnableKernelBuilds()) {
            // The program's layout and, every other file, small windows.
            LaneLayout lanes = i % 2 == 0 ? LaneLayout{} : randomLanes(random);
            lanes.kernel = build;
            expectSameInPlace(walked, file, lanes, name + ", " + nameOf(build));
        }
    }
}

}  // namespace

TEST(DifferentialDecode, WholeBufferReadAndWrittenInPlace) {
    Random random(2026);
    for (int round = 0; round < 3; ++round) {
        const bool wide = round == 2;
        RandomCode code = randomCode(random, wide, wide ? 3000 : 257);
        while (!code.hasEnd) {
            code = randomCode(random, wide, wide ? 3000 : 257);
        }
        SCOPED_TRACE(round);
        expectSameWholeBuffer(random, longFile(random, code.layout, code.symbols, 25000));
    }
    // Random bytes' code, which goes through the byte map.
    const CodedLayout flat = randomBytesLayout();
    const std::vector<int32_t> bytes = everyByte();
    SCOPED_TRACE("flat");
    expectSameWholeBuffer(random, longFile(random, flat, bytes, 25000));
}

namespace {

// 'a' on one bit and 64 others on 7 or 8: stretches of 'a' between stretches
// of the others, each some KiB of body, so that one window of the lanes gives
// several times the output per bit of the window before, or a fraction of it.
Bytes fileOfChangingOutputPerBit(Random& random, size_t stretches) {
    CodedLayout layout;
    layout.leaves.push_back({'a', 1});
    std::vector<int32_t> others;
    for (int32_t symbol = 128; symbol < 191; ++symbol) {
        layout.leaves.push_back({symbol, 7});
        others.push_back(symbol);
    }
    layout.leaves.push_back({191, 8});
    layout.leaves.push_back({END_SYMBOL, 8});
    others.push_back(191);
    std::vector<int32_t> text;
    for (size_t i = 0; i < stretches; ++i) {
        const auto length = static_cast<size_t>(uniform(random, 100, 40000));
        for (size_t n = 0; n < length; ++n) {
            text.push_back(i % 2 == 0 ? 'a'
                                      : others[static_cast<size_t>(uniform(
                                            random, 0, static_cast<int64_t>(others.size()) - 1))]);
        }
    }
    return codedFile(layout, text);
}

}  // namespace

// The lanes write in the caller's room at an estimate of the output before
// them: far too small an estimate, or far too large, must not change a byte.
TEST(DifferentialDecode, WholeBufferWhereTheOutputPerBitChangesSharply) {
    Random random(77);
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        expectSameWholeBuffer(random, fileOfChangingOutputPerBit(random, 12));
    }
}

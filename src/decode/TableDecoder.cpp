// The body decoder's two loops. The fast loop (FastLoop.h) runs only while at
// least eight unread bytes lie in the input block and the output buffer has
// room for a full round: it loads 64 bits at once, byte-swapped so that the
// next bit is the most significant, and takes several table entries from them
// with no bounds check between lookups. Everything else (the end-of-data code, a missing
// node, codes longer than the tables, the last bytes of the input) goes one
// code at a time through `decodeOne`, which takes bits from the block one by
// one when fewer than eight bytes remain. That is what keeps the output exact
// when the input runs out: a code is only ever taken from bits that exist.
//
// Decoding in lanes puts those loops around the lanes of DecodeLanes.h: the
// lanes decode most of a large stretch of the block, and the true path, in
// the loops here, joins their outputs and decodes whatever they leave. Where
// the output has room, the lanes write in it (LaneRoom.h), and the join
// moves their bytes down to the cursor; the true path then never writes over
// a lane's bytes still to be moved, and when it would, those lanes' bytes go
// to their own buffers first.
#include "decode/TableDecoder.h"

#include <algorithm>
#include <cassert>
#include <cstring>
#include <memory>
#include <new>

#include "decode/ByteMap.h"
#include "decode/DecodeLanes.h"
#include "decode/FastLoop.h"
#include "decode/LaneRoom.h"
#include "decode/LookupKernel.h"
#include "format/DecodeError.h"

namespace quorle::detail {

namespace {

class TableDecoder {
  public:
    TableDecoder(const DecodeTable& table, BitInput& input, OutputBuffer& output)
        : table(table), input(input), output(output) {
        takeInput();
        takeOutput();
    }
    // Hands the position back on every way out, an error included, so that
    // the output keeps every symbol decoded before it.
    ~TableDecoder() {
        input.seekBits(cursor);
        output.commit(out);
    }
    TableDecoder(const TableDecoder&) = delete;
    TableDecoder& operator=(const TableDecoder&) = delete;

    // With `lanes`, a large enough stretch of unread input is decoded in lanes.
    void run(const std::optional<LaneLayout>& lanes) {
        withTableShape(table, [&](auto shape) { runWith<decltype(shape)>(lanes); });
    }

  private:
    template <class Shape>
    void runWith(const std::optional<LaneLayout>& layout) {
        if (const ByteMap* map = table.byteMap()) {
            return runMapped(*map);  // faster than lanes
        }
        const size_t smallest = layout ? std::max(layout->minWindowBytes, MIN_LANE_INPUT_BYTES) : 0;
        do {
            while (layout && useLanes && end - cursor / 8 >= smallest) {
                if (lanesRound<Shape>(*layout)) {
                    return;
                }
            }
            makeRoom(roundBytes<Shape>());
            fastLoop<Shape>(end);
        } while (!decodeOne());
    }

    void runMapped(const ByteMap& map) {
        do {
            makeRoom(BYTE_MAP_ROOM);
            runByteMap(map, table, data, end, cursor, out, outLimit);
        } while (!decodeOne());
    }
    template <class Shape>
    void fastLoop(size_t stopByte);
    template <class Shape>
    bool lanesRound(const LaneLayout& layout);
    size_t prepareLanes(const LaneLayout& layout, uint64_t partBits);
    void lendRoom(size_t capacity, uint64_t part, uint64_t lastPart);
    void passLane(size_t k);
    void moveLanesOut();
    void endLending();
    template <class Shape>
    bool stitch();
    template <class Shape>
    Advance advanceTo(uint64_t bit);
    void append(const uint8_t* bytes, size_t count);
    void takeJoined(const uint8_t* bytes, size_t count);
    template <class Shape>
    struct TruePath;
    // Inlined into the loops that call it, as a call per entry costs.
    [[gnu::always_inline]] bool decodeOne();
    bool walkFrom(uint32_t node);
    int32_t nextBit();
    void fetchMore();

    void takeInput() {
        data = input.blockData();
        end = input.blockEnd();
        cursor = input.bitCursor();
    }
    void takeOutput() {
        out = output.cursor();
        outLimit = output.limit();
    }
    void makeRoom(size_t count) {
        if (static_cast<size_t>(outLimit - out) < count) {
            moreRoom(count);
        }
    }
    void moreRoom(size_t count);
    // Bytes output so far.
    int64_t written() {
        output.commit(out);
        return output.bytesWritten();
    }
    // Whether a 64-bit load at the cursor reads input bytes only.
    bool canLoad() const { return cursor / 8 + LOAD_BYTES <= end; }

    const DecodeTable& table;
    BitInput& input;
    OutputBuffer& output;
    const uint8_t* data = nullptr;   // the input block
    size_t end = 0;                  // bytes of input in the block
    uint64_t cursor = 0;             // the next unread bit, counted from the block's start
    uint64_t codeStart = 0;          // where the code being decoded one at a time began
    uint8_t* out = nullptr;          // where the next output byte goes
    uint8_t* outLimit = nullptr;     // end of the output room
    std::unique_ptr<LaneSet> lanes;  // made for the first stretch decoded in lanes
    double bytesPerBit = 0;          // the table's most output per bit, once lanes need it
    double recentBytesPerBit = 0;    // the output per bit of the last run of the lanes
    // While the lanes' outputs are joined: lanes [movedLanes, lentLanes)
    // write in the output and hold bytes still to be moved, and `outLimit`
    // is then the first one's start.
    size_t lentLanes = 0;
    size_t movedLanes = 0;
    StretchPiece* joining = nullptr;  // the piece of the lane being joined
    bool useLanes = true;             // false once the lanes could not be made, or do not join
    // Windows in a row in which no speculative lane joined the true path.
    int32_t unjoinedWindows = 0;
    static constexpr int32_t MAX_UNJOINED_WINDOWS = 2;
};

// No load starts at `stopByte` or past it (at most the block's end).
template <class Shape>
void TableDecoder::fastLoop(size_t stopByte) {
    runFastLoop<Shape>(table.entries(), data, stopByte, cursor, out, outLimit,
                       [](uint64_t, const uint8_t*) { return true; });
}

// One stretch of the block, from the true position, decoded in lanes and
// stitched into the output; true once the end-of-data code has been taken.
// The lanes only read up to the block's last LOAD_BYTES, so the true path is
// left near there at the latest, for the one-lane loops to finish the block.
template <class Shape>
bool TableDecoder::lanesRound(const LaneLayout& layout) {
    const size_t windowEnd = std::min(end, cursor / 8 + std::max(layout.windowBytes, size_t{1}));
    const uint64_t bits = windowEnd * 8 - cursor;
    const size_t count = laneCount(table);
    const uint64_t part = lanePart(bits, static_cast<uint64_t>(table.lengthDivisor()), count);
    const size_t capacity = prepareLanes(layout, part);
    if (capacity == 0) {
        return false;
    }
    placeLanes(*lanes, count, cursor, part, windowEnd * 8, true);
    lendRoom(capacity, part, lastLanePart(bits, part, count));
    const uint64_t from = cursor;
    const int64_t before = written();
    runLanes<Shape>(table, data, end, *lanes, layout.kernel);
    const bool ended = stitch<Shape>();
    endLending();
    if (!ended && cursor > from) {
        recentBytesPerBit =
            static_cast<double>(written() - before) / static_cast<double>(cursor - from);
    }
    return ended;
}

// Makes the lanes' buffers, or grows them, for parts of `partBits` bits, and
// returns the room each lane needs; 0, and no more lanes, if that memory
// cannot be had.
size_t TableDecoder::prepareLanes(const LaneLayout& layout, uint64_t partBits) {
    try {
        if (!lanes) {
            lanes = std::make_unique<LaneSet>();
        }
        if (bytesPerBit == 0) {
            bytesPerBit = maxBytesPerBit(table);  // a scan of the first level, once
        }
        const size_t capacity = laneRoom(bytesPerBit, partBits + LANE_OVERRUN_BITS);
        reserveLanes(*lanes, laneCount(table), capacity, layout.markCount);
        return capacity;
    } catch (const std::bad_alloc&) {
        // The lanes are only a faster way to the same bytes.
        lanes.reset();
        useLanes = false;
        return 0;
    }
}

// Has the lanes write in the output's room, as far as it holds them: lane 0
// at the cursor, until the join has taken its bytes.
void TableDecoder::lendRoom(size_t capacity, uint64_t part, uint64_t lastPart) {
    const LaneRoom plan = planLaneRoom(static_cast<size_t>(outLimit - out), capacity,
                                       recentBytesPerBit, part, lastPart, laneCount(table));
    for (size_t k = 0; k < plan.count; ++k) {
        Lane& lane = (*lanes)[k];
        lane.output = out + plan.offset[k];
        lane.outputCapacity = plan.offset[k + 1] - plan.offset[k];
    }
    lentLanes = plan.count;
    movedLanes = 0;
    if (lentLanes > 0) {
        outLimit = out;
    }
}

// Lane `k`'s bytes in the output are joined, or of no use: the true path may
// write over them, up to the next lane's.
void TableDecoder::passLane(size_t k) {
    if (movedLanes <= k && k < lentLanes) {
        movedLanes = k + 1;
        outLimit = movedLanes < lentLanes ? (*lanes)[movedLanes].output : output.limit();
    }
}

// The true path needs the room of lanes whose bytes are still to be joined:
// those bytes go to the lanes' own buffers, which hold a part at any output
// per bit.
void TableDecoder::moveLanesOut() {
    for (size_t k = movedLanes; k < lentLanes; ++k) {
        Lane& lane = (*lanes)[k];
        std::memcpy(lane.buffer.get(), lane.output, lane.produced);
        if (joining != nullptr && joining->bytes == lane.output) {
            joining->bytes = lane.buffer.get();
        }
        lane.output = lane.buffer.get();
    }
    endLending();
}

void TableDecoder::endLending() {
    lentLanes = 0;
    movedLanes = 0;
    joining = nullptr;
    outLimit = output.limit();
}

void TableDecoder::moreRoom(size_t count) {
    if (movedLanes < lentLanes) {
        moveLanesOut();
        if (static_cast<size_t>(outLimit - out) >= count) {
            return;
        }
    }
    output.commit(out);
    output.reserve(count);
    takeOutput();
}

// The true path as it joins the lanes.
template <class Shape>
struct TableDecoder::TruePath {
    static constexpr bool SPECULATIVE = false;

    uint64_t position() const { return decoder.cursor; }
    Advance advanceTo(uint64_t bit) { return decoder.advanceTo<Shape>(bit); }
    void standAt(uint64_t bit) { decoder.cursor = bit; }
    void take(const uint8_t* bytes, size_t count) { decoder.takeJoined(bytes, count); }

    TableDecoder& decoder;
};

// Lane 0's output is the true output; each later lane's joins it
// (StretchJoin.h), the true path coming from the lane before. A lane it does
// not meet is of no use: the true path has decoded its part alone. A code on
// which window after window no lane joins is one that does not
// resynchronise: its lanes cost more than they give, and the rest of the
// body goes through one lane. True once the end-of-data code has been taken.
template <class Shape>
bool TableDecoder::stitch() {
    const LaneSet& set = *lanes;
    assert(set[0].start == cursor);
    takeJoined(set[0].output, set[0].produced);
    passLane(0);
    cursor = set[0].stop;
    TruePath<Shape> path{*this};
    bool joined = false;
    for (size_t k = 1; k < laneCount(table); ++k) {
        StretchPiece piece = outputOf(set[k]);
        joining = &piece;  // moved with the lane's bytes, if they are
        const Join join = joinStretch(path, stretchOf(set[k], piece));
        joining = nullptr;
        passLane(k);
        switch (join) {
            case Join::JOINED:
                joined = true;
                break;
            case Join::UNMET:
                break;
            case Join::AT_END: {
                const bool ended = decodeOne();
                assert(ended);
                return ended;
            }
            case Join::STOPPED:  // the true path here stops only at the end
            case Join::ENDED:
                return true;
        }
    }
    unjoinedWindows = joined ? 0 : unjoinedWindows + 1;
    if (unjoinedWindows == MAX_UNJOINED_WINDOWS) {
        useLanes = false;
    }
    return false;
}

// Decodes on the true path up to the first entry that starts at `bit` or
// past it; it stops only at the end-of-data code (the rest throws).
template <class Shape>
Advance TableDecoder::advanceTo(uint64_t bit) {
    while (cursor < bit) {
        makeRoom(roundBytes<Shape>());
        // No round starts within MARGIN bits of `bit`, so none can pass it.
        constexpr uint64_t MARGIN = 2 * REFILL_BITS;
        static_assert(roundBits<Shape>() <= MARGIN);
        const uint64_t lastStart = bit > MARGIN ? (bit - MARGIN) / 8 : 0;
        fastLoop<Shape>(std::min(end, static_cast<size_t>(lastStart) + LOAD_BYTES));
        if (cursor >= bit) {
            break;
        }
        if (decodeOne()) {
            return Advance::ENDED;
        }
    }
    return Advance::REACHED;
}

// The bytes of a lane the true path joined: in the output, at or after the
// cursor, they are moved down to it.
void TableDecoder::takeJoined(const uint8_t* bytes, size_t count) {
    if (movedLanes < lentLanes) {
        assert(bytes >= out && bytes + count <= output.limit());
        if (bytes != out) {
            std::memmove(out, bytes, count);
        }
        out += count;
        passLane(movedLanes);
        return;
    }
    append(bytes, count);
}

void TableDecoder::append(const uint8_t* bytes, size_t count) {
    output.commit(out);
    output.write(bytes, count);
    takeOutput();
}

// Decodes one table entry, or one code bit by bit near the end of the
// input; true once the end-of-data code has been taken.
inline bool TableDecoder::decodeOne() {
    makeRoom(AnyShape::STORE_BYTES);
    codeStart = cursor;
    if (!canLoad()) {
        return walkFrom(0);
    }
    // A load holds a code through both levels, from any bit of its first byte.
    static_assert(7 + DecodeTable::MAX_ROOT_BITS + DecodeTable::MAX_SUB_BITS <= 64);
    const uint64_t window = bitsAt(data, cursor);
    const int32_t rootBits = table.rootBits();
    DecodeEntry entry = firstLevel(table.entries(), window, rootBits);
    if (entry.kind() == EntryKind::SUBTABLE) {
        cursor += static_cast<uint64_t>(rootBits);
        entry = secondLevel(table.entries(), entry, window, rootBits);
    }
    cursor += entry.length();
    switch (entry.kind()) {
        case EntryKind::SYMBOLS:
            putEntry<AnyShape>(out, entry);
            return false;
        case EntryKind::END:
            return true;
        case EntryKind::MISSING:
            throw DecodeError{NO_SUCH_CODE};
        case EntryKind::NODE:
            return walkFrom(entry.value());
        case EntryKind::SUBTABLE:
            break;
    }
    assert(false && "a second-level entry is never a subtable");
    return false;
}

// The tree walk on the flat nodes, for the rest of a code from `node` on.
bool TableDecoder::walkFrom(uint32_t node) {
    const FlatNode* const nodes = table.nodes();
    for (;;) {
        const NodeLink link = nodes[node].child[nextBit()];
        switch (link.kind()) {
            case LinkKind::BRANCH:
                node = link.value();
                break;
            case LinkKind::LEAF:
                putLeaf(out, link.value(), table.wideSymbols());
                return false;
            case LinkKind::END:
                return true;
            case LinkKind::MISSING:
                throw DecodeError{NO_SUCH_CODE};
        }
    }
}

// One bit, asking the input for more only when the block is used up, the way
// the tree walk does: a source is never read ahead of need.
int32_t TableDecoder::nextBit() {
    if (cursor == end * 8) {
        fetchMore();
    }
    const int32_t bit = (data[cursor / 8] >> (7 - cursor % 8)) & 1;
    ++cursor;
    return bit;
}

// The block keeps the bytes of the code begun at `codeStart`, so that a source
// that throws rather than give more yet leaves the input at that code's start,
// to be decoded again once it can. Only a code too long for the block gives
// them up.
void TableDecoder::fetchMore() {
    const uint64_t taken = cursor - codeStart;
    const bool keep = end - codeStart / 8 < input.blockCapacity();
    input.seekBits(keep ? codeStart : cursor);
    bool more = false;
    try {
        more = input.fetch();
    } catch (...) {
        takeInput();  // the destructor hands back the position before the code
        throw;
    }
    takeInput();
    if (keep) {
        codeStart = cursor;
        cursor += taken;
    }
    if (!more) {
        throw DecodeError{INPUT_EXHAUSTED};
    }
}

}  // namespace

void decodeCodes(const DecodeTable& table, BitInput& input, OutputBuffer& output,
                 const std::optional<LaneLayout>& lanes) {
    TableDecoder(table, input, output).run(lanes);
}

}  // namespace quorle::detail

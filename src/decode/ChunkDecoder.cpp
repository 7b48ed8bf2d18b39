// The lanes split the chunk as the sequential decoder splits a window: parts
// of whole multiples of the lengths' divisor, the last part taking the rest.
// Each lane's buffer has room for two parts: its own output, then the path's
// output on to the next lane's boundary or, when the two never meet, over the
// whole of the next lane's part. A lane the path did not meet holds the next
// piece from its buffer's start, so no buffer ever holds more than that.
#include "decode/ChunkDecoder.h"

#include <algorithm>
#include <new>

#include "decode/LookupKernel.h"

namespace quorle::detail {

namespace {

// Output room for a chunk of `bits` bits decoded in one chain.
size_t oneChainRoom(const ChunkBody& body, uint64_t bits) {
    return laneRoom(body.bytesPerBit, bits + LANE_OVERRUN_BITS);
}

// Output room for each lane of a chunk of `bits` bits cut into parts of
// `part`: its own part, then the path's output over the next one, the last
// part taking the rest.
size_t laneCapacity(const ChunkBody& body, uint64_t bits, uint64_t part) {
    const uint64_t lastPart = lastLanePart(bits, part, laneCount(body.table));
    return laneRoom(body.bytesPerBit, part + lastPart + 2 * LANE_OVERRUN_BITS);
}

// Parts for the lanes of a chunk of `bits` bits, or 0 when it is too small
// for them: a part shorter than the divisor would start no lane on a code
// boundary. A byte map's chain is faster than lanes: 0 too.
uint64_t lanePartFor(const ChunkBody& body, uint64_t bits) {
    if (body.table.byteMap() != nullptr || bits < MIN_LANE_INPUT_BYTES * 8) {
        return 0;
    }
    const uint64_t part = lanePart(bits, body.divisor, laneCount(body.table));
    return part < body.divisor ? 0 : part;
}

// The chunk's bits, from `start` up to `target` or the input's end.
uint64_t chunkBitsOf(const ChunkBody& body, uint64_t start, uint64_t target) {
    const uint64_t last = std::min<uint64_t>(target, body.end * 8);
    return last - std::min(start, last);
}

// Gets `slot`'s buffers for a chunk of `bits` bits in lanes of `part` bits,
// or in one chain when `part` is 0. Throws std::bad_alloc.
void reserveBuffers(const ChunkBody& body, uint64_t bits, uint64_t part, ChunkSlot& slot) {
    if (part == 0) {
        reserveLaneOutput(slot.lanes[0], oneChainRoom(body, bits));
        return;
    }
    reserveLanes(slot.lanes, laneCount(body.table), laneCapacity(body, bits, part), body.markCount);
}

void decodeInOneChain(const ChunkBody& body, uint64_t start, uint64_t target, ChunkSlot& slot) {
    Lane& lane = slot.lanes[0];
    slot.record.markCapacity = body.markCount;
    slot.record.outBegin = lane.output;
    Chain chain{start, lane.output, lane.output + lane.outputCapacity};
    decodeChain(body.table, body.data, body.end, chain, target, &slot.record);
    slot.stop = chain.bit;
    slot.marks = slot.record.marks;
    slot.checkpoints = slot.record.checkpoints;
    slot.pieces[0] = {lane.output, 0, static_cast<size_t>(chain.out - lane.output),
                      slot.record.ends};
    slot.pieceCount = 1;
}

// The chunk's path after the lanes ran, itself speculative: where it stands,
// and the piece it writes on, at the end of that piece's lane buffer.
class LaneJoin {
  public:
    static constexpr bool SPECULATIVE = true;

    LaneJoin(const ChunkBody& body, ChunkSlot& slot) : body(body), slot(slot) {}

    void run() {
        LaneSet& lanes = slot.lanes;
        setPiece(0, 0, lanes[0].produced);
        at = lanes[0].stop;
        for (joining = 1; joining < laneCount(body.table); ++joining) {
            Lane& lane = lanes[joining];
            const StretchPiece piece = outputOf(lane);
            const Join join = joinStretch(*this, stretchOf(lane, piece));
            if (join == Join::STOPPED || join == Join::ENDED) {
                break;
            }
            if (join == Join::UNMET) {
                // Its output is none of the path's: its buffer holds the path on.
                lane.ends.clear();
                setPiece(joining, 0, 0);
            }
        }
        for (size_t k = 0; k < slot.pieceCount; ++k) {
            slot.pieces[k].ends = lanes[k].ends;
        }
        slot.stop = at;
    }

    uint64_t position() const { return at; }
    void standAt(uint64_t bit) { at = bit; }
    // The lane being joined, from `from` on, with its end-of-data codes from
    // the shared boundary on.
    void take(const StretchPiece& piece, size_t from, size_t endsBefore) {
        std::vector<LaneMark>& ends = slot.lanes[joining].ends;
        ends.erase(ends.begin(), ends.begin() + static_cast<ptrdiff_t>(endsBefore));
        setPiece(joining, from, piece.to);
    }

    // Decodes the path on, into its piece, up to the first entry that starts
    // at `bit` or past it.
    Advance advanceTo(uint64_t bit) {
        const size_t k = slot.pieceCount - 1;
        Lane& lane = slot.lanes[k];
        StretchPiece& piece = slot.pieces[k];
        ChainRecord& record = slot.record;
        record.clear();
        record.markCapacity = 0;
        record.outBegin = lane.output;
        Chain chain{at, lane.output + piece.to, lane.output + lane.outputCapacity};
        const ChainStop stop = decodeChain(body.table, body.data, body.end, chain, bit, &record);
        lane.ends.insert(lane.ends.end(), record.ends.begin(), record.ends.end());
        piece.to = static_cast<size_t>(chain.out - lane.output);
        at = chain.bit;
        return stop == ChainStop::TARGET ? Advance::REACHED : Advance::STOPPED;
    }

  private:
    void setPiece(size_t k, size_t from, size_t to) {
        slot.pieces[k] = {slot.lanes[k].output, from, to, {}};
        slot.pieceCount = k + 1;
    }

    const ChunkBody& body;
    ChunkSlot& slot;
    uint64_t at = 0;     // where the path's next entry begins
    size_t joining = 0;  // the lane the path is joining
};

template <class Shape>
void decodeInLanes(const ChunkBody& body, uint64_t start, uint64_t target, uint64_t part,
                   ChunkSlot& slot) {
    placeLanes(slot.lanes, laneCount(body.table), start, part, target, false);
    runLanes<Shape>(body.table, body.data, body.end, slot.lanes);
    slot.marks = {slot.lanes[0].marks.get(), slot.lanes[0].markCount};
    slot.checkpoints = slot.lanes[0].checkpoints;
    LaneJoin(body, slot).run();
}

// Nothing found yet: no marks, no pieces, stopped at the start.
void clearFindings(ChunkSlot& slot, uint64_t start) {
    slot.start = start;
    slot.stop = start;
    slot.marks = {};
    slot.checkpoints = {};
    slot.pieceCount = 0;
}

}  // namespace

void decodeChunk(const ChunkBody& body, uint64_t start, uint64_t target, ChunkSlot& slot) {
    clearFindings(slot, start);
    slot.record.clear();
    try {
        const uint64_t bits = chunkBitsOf(body, start, target);
        const uint64_t part = lanePartFor(body, bits);
        reserveBuffers(body, bits, part, slot);
        if (part == 0) {
            decodeInOneChain(body, start, target, slot);
            return;
        }
        withTableShape(body.table, [&](auto shape) {
            decodeInLanes<decltype(shape)>(body, start, target, part, slot);
        });
    } catch (const std::bad_alloc&) {
        clearFindings(slot, start);
    }
}

void reserveChunk(const ChunkBody& body, uint64_t bits, ChunkSlot& slot) {
    reserveBuffers(body, bits, lanePartFor(body, bits), slot);
}

}  // namespace quorle::detail

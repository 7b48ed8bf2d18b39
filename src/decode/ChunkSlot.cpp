// The lanes split the chunk as the sequential decoder splits a window: parts
// of whole multiples of the lengths' divisor, the last part taking the rest.
// Each lane's buffer has room for two parts: its own output, then the path's
// output on to the next lane's boundary or, when the two never meet, over the
// whole of the next lane's part. A lane the path did not meet holds the next
// piece from its buffer's start, so no buffer ever holds more than that.
#include "decode/ChunkSlot.h"

#include <algorithm>
#include <new>

#include "decode/BitLoad.h"

namespace quorle::detail {

namespace {

// The least input decoded in lanes: every lane starts at least LOAD_BYTES
// before the end, with a part worth a lane.
constexpr uint64_t MIN_LANES_BITS = LANE_COUNT * 2 * LOAD_BYTES * 8;

void decodeInOneChain(const ChunkBody& body, uint64_t start, uint64_t target, ChunkSlot& slot) {
    Lane& lane = slot.lanes[0];
    const uint64_t last = std::min<uint64_t>(target, body.end * 8);
    reserveLaneOutput(lane,
                      laneRoom(body.bytesPerBit, last - std::min(start, last) + LANE_OVERRUN_BITS));
    slot.record.markCapacity = body.markCount;
    slot.record.outBegin = lane.output.get();
    Chain chain{start, lane.output.get(), lane.output.get() + lane.outputCapacity};
    decodeChain(body.table, body.data, body.end, chain, target, &slot.record);
    slot.stop = chain.bit;
    slot.marks = slot.record.marks;
    slot.checkpoints = slot.record.checkpoints;
    slot.pieces[0] = {lane.output.get(), 0, static_cast<size_t>(chain.out - lane.output.get()),
                      slot.record.ends};
    slot.pieceCount = 1;
}

// The chunk's path after the lanes ran: where it stands, and the piece it
// writes on, at the end of that piece's lane buffer.
class LaneJoin {
  public:
    LaneJoin(const ChunkBody& body, ChunkSlot& slot) : body(body), slot(slot) {}

    void run() {
        LaneSet& lanes = slot.lanes;
        setPiece(0, 0, lanes[0].produced);
        at = lanes[0].stop;
        for (size_t k = 1; k < LANE_COUNT; ++k) {
            Lane& lane = lanes[k];
            const LaneMeeting meeting =
                meetLane(lane, at, [&](uint64_t bit) { return advanceTo(bit); });
            if (meeting.stopped) {
                break;
            }
            if (meeting.point == nullptr) {
                // Its output is none of the path's: its buffer holds the path on.
                lane.ends.clear();
                setPiece(k, 0, 0);
                continue;
            }
            // From the shared boundary on, the lane took the path's entries.
            const LaneMark sync = *meeting.point;
            std::erase_if(lane.ends, [&](const LaneMark& e) { return e.bit < sync.bit; });
            setPiece(k, sync.out, lane.produced);
            at = lane.stop;
        }
        for (size_t k = 0; k < slot.pieceCount; ++k) {
            slot.pieces[k].ends = lanes[k].ends;
        }
        slot.stop = at;
    }

  private:
    void setPiece(size_t k, size_t from, size_t to) {
        slot.pieces[k] = {slot.lanes[k].output.get(), from, to, {}};
        slot.pieceCount = k + 1;
    }

    // Decodes the path on, into its piece, up to the first entry that starts
    // at `bit` or past it; false if it stopped before.
    bool advanceTo(uint64_t bit) {
        const size_t k = slot.pieceCount - 1;
        Lane& lane = slot.lanes[k];
        ChunkPiece& piece = slot.pieces[k];
        ChainRecord& record = slot.record;
        record.clear();
        record.markCapacity = 0;
        record.outBegin = lane.output.get();
        Chain chain{at, lane.output.get() + piece.to, lane.output.get() + lane.outputCapacity};
        const ChainStop stop = decodeChain(body.table, body.data, body.end, chain, bit, &record);
        lane.ends.insert(lane.ends.end(), record.ends.begin(), record.ends.end());
        piece.to = static_cast<size_t>(chain.out - lane.output.get());
        at = chain.bit;
        return stop == ChainStop::TARGET;
    }

    const ChunkBody& body;
    ChunkSlot& slot;
    uint64_t at = 0;  // where the path's next entry begins
};

template <class Shape>
void decodeInLanes(const ChunkBody& body, uint64_t start, uint64_t target, uint64_t part,
                   ChunkSlot& slot) {
    const uint64_t last = std::min<uint64_t>(target, body.end * 8);
    const uint64_t lastPart = last - start - (LANE_COUNT - 1) * part;
    const size_t capacity = laneRoom(body.bytesPerBit, part + lastPart + 2 * LANE_OVERRUN_BITS);
    for (size_t k = 0; k < LANE_COUNT; ++k) {
        Lane& lane = slot.lanes[k];
        reserveLaneOutput(lane, capacity);
        reserveLaneMarks(lane, body.markCount);
        lane.start = start + k * part;
        lane.target = k + 1 < LANE_COUNT ? start + (k + 1) * part : target;
        lane.speculative = true;
    }
    runLanes<Shape>(body.table, body.data, body.end, slot.lanes);
    slot.marks = {slot.lanes[0].marks.get(), slot.lanes[0].markCount};
    slot.checkpoints = slot.lanes[0].checkpoints;
    LaneJoin(body, slot).run();
}

// Parts for the lanes, or 0 when the chunk is too small for them.
uint64_t lanePart(const ChunkBody& body, uint64_t start, uint64_t target) {
    const uint64_t last = std::min<uint64_t>(target, body.end * 8);
    if (start >= last || last - start < MIN_LANES_BITS) {
        return 0;
    }
    const uint64_t part = (last - start) / LANE_COUNT;
    return part < body.divisor ? 0 : part - part % body.divisor;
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
        const uint64_t part = lanePart(body, start, target);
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

}  // namespace quorle::detail

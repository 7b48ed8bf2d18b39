#include "decode/LaneRoom.h"

#include <algorithm>

namespace quorle::detail {

namespace {

// A part's output, estimated at `bytesPerBit` with a sixteenth more: the
// output per bit changes a little from one run to the next, and an estimate
// too small costs the move of the later lanes' bytes to their buffers.
size_t estimatedRoom(double bytesPerBit, uint64_t bits) {
    return laneRoom(bytesPerBit * (1.0 + 1.0 / 16), bits + LANE_OVERRUN_BITS);
}

}  // namespace

LaneRoom planLaneRoom(size_t room, size_t capacity, double bytesPerBit, uint64_t part,
                      uint64_t lastPart, size_t lanes) {
    LaneRoom plan;
    if (bytesPerBit > 0) {
        const size_t each = std::min(capacity, estimatedRoom(bytesPerBit, part));
        const size_t last = estimatedRoom(bytesPerBit, lastPart);
        const size_t lastOffset = (lanes - 1) * each;
        if (room >= lastOffset && room - lastOffset >= last) {
            plan.count = lanes;
            for (size_t k = 0; k < lanes; ++k) {
                plan.offset[k] = k * each;
            }
            plan.offset[lanes] = lastOffset + std::min(capacity, room - lastOffset);
            return plan;
        }
    }
    if (room >= capacity) {
        plan.count = 1;
        plan.offset[1] = capacity;
    }
    return plan;
}

}  // namespace quorle::detail

// Room in the decoder's output lent to the lanes of one run, so that their
// bytes are written where they belong, or a few KiB after, rather than in
// buffers of their own that the join then copies from. The first lane starts
// on the true path's cursor and writes there exactly; a later lane cannot
// know how much output comes before it, so it writes at an estimate of that,
// from the output per bit of the runs before, with a margin. The join then
// moves each later lane's bytes down to the cursor: a move of a few KiB,
// between bytes just written and still in cache.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "decode/DecodeLanes.h"

namespace quorle::detail {

// Where the lanes write in room of some bytes: lanes [0, count) each at
// `offset[k]` from the room's start, up to `offset[k + 1]`; the others in
// their own buffers.
struct LaneRoom {
    size_t count = 0;
    std::array<size_t, MAX_LANES + 1> offset{};
};

// The room for `lanes` lanes whose parts take `part` bits each, the last one
// `lastPart`, in `room` bytes, each lane given no more than `capacity` (its
// own buffer's size, which holds its part at the most output per bit).
// `bytesPerBit` is the output per bit of the runs before, 0 when none ran:
// then only the first lane, whose place is known, writes in the room.
LaneRoom planLaneRoom(size_t room, size_t capacity, double bytesPerBit, uint64_t part,
                      uint64_t lastPart, size_t lanes);

}  // namespace quorle::detail

// Lanes: stretches of one coded body decoded side by side, in one thread. A
// code starts where the previous one ends, so one decoder is one chain of
// dependent lookups; several lanes are several chains, which the processor
// overlaps. In the sequential decoder only the first lane starts on a known
// code boundary; in a chunk decoded on a worker thread none does. A lane
// started at an arbitrary bit is speculative: its output is worth something
// only from a boundary that the true path, coming from the lane before, also
// reaches. Codes resynchronise quickly, so such a boundary is usually found
// within a few codes of the lane's start; a lane therefore marks where its
// first entries begin and what it had output by then, and now and then one
// entry further on.
//
// A lane never decides anything: it stops, leaving the rest to the true path,
// at a missing node, at the end of its part or of the block, and, for a lane
// on a true boundary, at the end-of-data code. A speculative lane cannot know
// whether an end-of-data code it meets is real (a lane started inside a code
// often reads one), so it notes the code and decodes on past it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <utility>
#include <vector>

#include "decode/DecodeTable.h"

namespace quorle::detail {

struct LaneMark {
    uint64_t bit;  // a bit of the input block where the lane began an entry
    size_t out;    // the lane's output bytes before that entry
};

struct Lane {
    // Set before the run. The buffers are left uninitialised: a lane touches
    // only as much of them as its part needs.
    uint64_t start = 0;       // the first bit
    uint64_t target = 0;      // the part ends with the first entry that reaches this bit
    bool speculative = true;  // started at an arbitrary bit: marks, checkpoints and ends
    std::unique_ptr<uint8_t[]> output;
    size_t outputCapacity = 0;
    std::unique_ptr<LaneMark[]> marks;  // the first entries of a speculative lane, in order
    size_t markCapacity = 0;            // how many entries a speculative lane marks

    // Set by the run.
    uint64_t stop = 0;           // where the first entry not taken begins
    size_t produced = 0;         // bytes of `output` written
    size_t markCount = 0;        // marks made
    std::vector<LaneMark> ends;  // end-of-data codes a speculative lane passed
    // Entries further on, one now and then: a lane that resynchronises only
    // after its marks can still join the true path at one of them.
    std::vector<LaneMark> checkpoints;
};

inline constexpr size_t LANE_COUNT = 4;
using LaneSet = std::array<Lane, LANE_COUNT>;

// Runs the lanes over the input block, `end` bytes at `data`, each from its
// start towards its target; the speculative ones mark their first entries.
// Reads no byte at or past `end`; every start must lie at least LOAD_BYTES
// before it. A lane's output needs room for its part (at most
// `maxBytesPerBit(table)` bytes per bit) and `laneSlackBytes()` more; a lane
// short of room stops early. `Shape` is the one withTableShape gives the table.
template <class Shape>
void runLanes(const DecodeTable& table, const uint8_t* data, size_t end, LaneSet& lanes);

// Where a path meets a lane: the first of the lane's marks, or else of its
// checkpoints, that the path stands on as it decodes on. The marks catch a
// path that resynchronises within the lane's first entries, the usual case;
// the checkpoints, one that does so only further on.
struct LaneMeeting {
    const LaneMark* point = nullptr;  // the boundary shared, if any
    bool stopped = false;             // the path stopped before it
};

// The path stands at `position`; `advanceTo(bit)` decodes it on to the first
// entry that starts at `bit` or past it, moving `position`, and is false if it
// stopped before.
template <typename AdvanceTo>
LaneMeeting meetLane(std::span<const LaneMark> marks, std::span<const LaneMark> checkpoints,
                     const uint64_t& position, AdvanceTo&& advanceTo) {
    for (const std::span<const LaneMark> points : {marks, checkpoints}) {
        for (const LaneMark& point : points) {
            if (point.bit < position) {
                continue;
            }
            if (!advanceTo(point.bit)) {
                return {nullptr, true};
            }
            if (position == point.bit) {
                return {&point, false};
            }
        }
    }
    return {};
}

template <typename AdvanceTo>
LaneMeeting meetLane(const Lane& lane, const uint64_t& position, AdvanceTo&& advanceTo) {
    return meetLane({lane.marks.get(), lane.markCount}, lane.checkpoints, position,
                    std::forward<AdvanceTo>(advanceTo));
}

// The most output bytes any bit of a body can give under `table`.
double maxBytesPerBit(const DecodeTable& table);

// Output room a lane needs beyond its part.
size_t laneSlackBytes();

// A lane may run a little past its part: a round and a long code.
inline constexpr uint64_t LANE_OVERRUN_BITS = 128;

// The output room for `bits` of body at `bytesPerBit` (maxBytesPerBit), the
// lane's slack included.
size_t laneRoom(double bytesPerBit, uint64_t bits);

// Grows the lane's output buffer, left uninitialised, to at least
// `capacity`; throws std::bad_alloc, the lane then holding no buffer.
void reserveLaneOutput(Lane& lane, size_t capacity);

// Gives the lane room for `markCount` marks (at least 1); throws
// std::bad_alloc, the lane then holding none.
void reserveLaneMarks(Lane& lane, size_t markCount);

}  // namespace quorle::detail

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

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "decode/DecodeTable.h"
#include "decode/KernelBuild.h"
#include "decode/LookupKernel.h"
#include "decode/StretchJoin.h"

namespace quorle::detail {

struct Lane {
    // Set before the run. The buffers are left uninitialised: a lane touches
    // only as much of them as its part needs.
    uint64_t start = 0;       // the first bit
    uint64_t target = 0;      // the part ends with the first entry that reaches this bit
    bool speculative = true;  // started at an arbitrary bit: marks, checkpoints and ends
    // Where the lane writes: its own buffer, or room lent to it for one run
    // (the decoder's output itself, which saves copying the lane's bytes).
    uint8_t* output = nullptr;
    size_t outputCapacity = 0;          // bytes of room at `output`
    std::unique_ptr<uint8_t[]> buffer;  // the lane's own
    size_t bufferCapacity = 0;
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

// Whether the lanes' loop counts each lane's position: for 16-bit symbols,
// whose codes are mostly longer than the first level. Elsewhere a lane's
// window is marked, and no position is kept (DecodeLanes.cpp).
constexpr bool lanesCountPositions(bool wideSymbols) {
    return wideSymbols;
}

// Lanes side by side: five where the lanes' loop keeps no position, four
// where it counts them, which leaves registers for no more.
inline constexpr size_t MAX_LANES = 5;
constexpr size_t laneCount(bool wideSymbols) {
    return lanesCountPositions(wideSymbols) ? 4 : MAX_LANES;
}
inline size_t laneCount(const DecodeTable& table) {
    return laneCount(table.wideSymbols());
}
// Room for the lanes of any table; a table uses its first laneCount.
using LaneSet = std::array<Lane, MAX_LANES>;

// Runs the table's lanes (laneCount) over the input block, `end` bytes at
// `data`, each from its start towards its target; the speculative ones mark
// their first entries. Reads no byte at or past `end`; every start must lie
// at least LOAD_BYTES before it. A lane's output needs room for its part (at most
// `maxBytesPerBit(table)` bytes per bit) and `laneSlackBytes()` more; a lane
// short of room stops early. `Shape` is the one withTableShape gives the table;
// `build` one the processor can run (KernelBuild.h).
template <class Shape>
void runLanes(const DecodeTable& table, const uint8_t* data, size_t end, LaneSet& lanes,
              KernelBuild build = processorKernelBuild());

// The lane's findings as a stretch to join (StretchJoin.h), whose one piece is
// `piece`, the lane's output (outputOf).
inline StretchPiece outputOf(const Lane& lane) {
    return {lane.output, 0, lane.produced, lane.ends};
}
inline Stretch stretchOf(const Lane& lane, const StretchPiece& piece) {
    return {{lane.marks.get(), lane.markCount}, lane.checkpoints, {&piece, 1}, lane.stop};
}

// The least input decoded in lanes: every lane starts at least LOAD_BYTES
// before the end, with a part worth a lane.
inline constexpr size_t MIN_LANE_INPUT_BYTES = MAX_LANES * 2 * LOAD_BYTES;

// A lane's part of `bits` bits of body in `lanes` lanes. Every code boundary
// lies a multiple of the lengths' `divisor` after a true one: parts of such
// multiples start every lane on one when the code is flat, where a lane
// started inside a code would never find one. A part shorter than the
// divisor is left as it is.
inline uint64_t lanePart(uint64_t bits, uint64_t divisor, size_t lanes) {
    const uint64_t part = bits / lanes;
    return part >= divisor ? part - part % divisor : part;
}

// The last of `lanes` lanes' part of `bits` bits: what the others' parts of
// `part` bits leave.
inline uint64_t lastLanePart(uint64_t bits, uint64_t part, size_t lanes) {
    return bits - (lanes - 1) * part;
}

// Places the first `count` lanes on parts of `part` bits from `start`, the
// last one taking the rest, up to `lastTarget`; with `trueStart`, the first
// lane starts on a true code boundary, and only the others are speculative.
inline void placeLanes(LaneSet& lanes, size_t count, uint64_t start, uint64_t part,
                       uint64_t lastTarget, bool trueStart) {
    for (size_t k = 0; k < count; ++k) {
        lanes[k].start = start + k * part;
        lanes[k].speculative = k > 0 || !trueStart;
        lanes[k].target = k + 1 < count ? start + (k + 1) * part : lastTarget;
    }
}

// The most output bytes any bit of a body can give under `table`.
double maxBytesPerBit(const DecodeTable& table);

// Output room a lane needs beyond its part.
size_t laneSlackBytes();

// How far a lane may run past its part, at most: its last round starts in
// the byte its part ends in, and takes up to a refill's worth of lookups,
// each of them a long code when all lanes run together; the most of any
// table shape. Its room for output (laneRoom) counts these bits too.
constexpr uint64_t laneOverrunBits() {
    uint64_t most = 0;
    for (const int32_t root : DecodeTable::ROOT_WIDTHS) {
        const uint64_t longCode = static_cast<uint64_t>(root + DecodeTable::MAX_SUB_BITS);
        most = std::max(most, REFILL_BITS / static_cast<uint32_t>(root) * longCode);
    }
    return 7 + most;
}
inline constexpr uint64_t LANE_OVERRUN_BITS = laneOverrunBits();

// The output room for `bits` of body at `bytesPerBit` (maxBytesPerBit), the
// lane's slack included.
size_t laneRoom(double bytesPerBit, uint64_t bits);

// Grows the lane's own buffer, left uninitialised, to at least `capacity`,
// and has the lane write there; throws std::bad_alloc, the lane then holding
// no buffer.
void reserveLaneOutput(Lane& lane, size_t capacity);

// Gives the lane room for `markCount` marks (at least 1); throws
// std::bad_alloc, the lane then holding none.
void reserveLaneMarks(Lane& lane, size_t markCount);

// Both, for the first `count` lanes: buffers of at least `capacity` bytes
// and room for `markCount` marks each. Throws std::bad_alloc.
void reserveLanes(LaneSet& lanes, size_t count, size_t capacity, size_t markCount);

}  // namespace quorle::detail

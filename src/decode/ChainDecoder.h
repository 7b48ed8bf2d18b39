// One chain of table lookups over a stretch of a body that is wholly in
// memory, from a given bit towards a target bit: the piece of work that
// decoding on several threads hands out. A chain started at a true code
// boundary is the true path; a chain started anywhere else is speculative and,
// like a speculative lane (DecodeLanes.h), records where its first entries
// begin, an entry now and then further on, and the end-of-data codes it
// passes, so that the true path can join it at a boundary both share.
//
// A chain never decides anything: it stops, standing at the first entry it
// did not take, at a missing node, on the true path at the end-of-data code,
// near the end of the input, or when its output room runs short. What to do
// there is the sequential decoder's business. A code longer than both tables
// it walks bit by bit on the flat nodes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "decode/DecodeTable.h"
#include "decode/StretchJoin.h"

namespace quorle::detail {

enum class ChainStop {
    TARGET,   // at the first entry that starts at the target bit or past it
    UNUSUAL,  // at an entry the chain does not take
    EDGE,     // fewer than LOAD_BYTES of input left
    ROOM,     // the output room ran short
};

struct Chain {
    uint64_t bit = 0;  // where the next entry begins, counted from `data`'s first bit
    uint8_t* out = nullptr;
    uint8_t* outLimit = nullptr;  // a chain stores a word of output at once
};

// What a speculative chain records, offsets counted from `outBegin`.
struct ChainRecord {
    const uint8_t* outBegin = nullptr;
    size_t markCapacity = DEFAULT_MARK_COUNT;  // the first entries to mark
    std::vector<LaneMark> marks;               // the first entries, in order
    std::vector<LaneMark> checkpoints;         // entries further on, in order
    std::vector<LaneMark> ends;                // end-of-data codes passed, in order
    void clear() {
        marks.clear();
        checkpoints.clear();
        ends.clear();
    }
};

// Decodes from `chain.bit` on; `record` null is the true path. Reads no byte
// at or past `end`.
ChainStop decodeChain(const DecodeTable& table, const uint8_t* data, size_t end, Chain& chain,
                      uint64_t target, ChainRecord* record);

}  // namespace quorle::detail

// A chunk of a body decoded speculatively, from its first bit, into a slot of
// its own: the worker's share of decoding on several threads. A chunk is
// decoded in lanes (DecodeLanes.h), which one thread runs side by side,
// and the lanes are then joined into one path through the chunk (StretchJoin.h),
// as the sequential decoder joins them, except that this path is speculative:
// from where it stands at the end of one lane, the path decodes on (a chain,
// ChainDecoder.h, passing end-of-data codes as a speculative lane does) until
// it stands on one of the next lane's marks or checkpoints, and takes that
// lane's output from there. A lane the path never meets is decoded over by
// the path. The chunk's output is thus a few pieces, at most one in each
// lane's buffer, in order. A chunk too small for lanes is one chain, one piece.
//
// The true path joins the chunk at one of the marks or checkpoints of its
// first lane; from there on, the pieces are the true output.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "decode/ChainDecoder.h"
#include "decode/DecodeLanes.h"
#include "decode/DecodeTable.h"
#include "decode/StretchJoin.h"

namespace quorle::detail {

// A chunk's place. Slots are kept by the caller from one run to the next, so
// that a decoder going through window after window, or file after file,
// touches no fresh pages: the buffers only grow, and are left uninitialised.
struct ChunkSlot {
    LaneSet lanes;       // their buffers, marks and records
    ChainRecord record;  // a small chunk's chain, or the chains joining the lanes

    // What the decoding found, all in this slot's memory.
    uint64_t start = 0;
    uint64_t stop = 0;                           // where the path stopped
    std::span<const LaneMark> marks;             // the path's first entries, in order
    std::span<const LaneMark> checkpoints;       // entries after the marks, in order
    std::array<StretchPiece, MAX_LANES> pieces;  // the path's output, in order
    size_t pieceCount = 0;

    // The run's own: which chunk the slot holds, and whether it is done.
    size_t chunk = 0;
    bool ready = false;
};
using ChunkSlots = std::vector<ChunkSlot>;

// The body the chunks are cut from, and how they are decoded.
struct ChunkBody {
    const DecodeTable& table;
    const uint8_t* data;  // `end` bytes, all of them readable
    size_t end;
    uint32_t divisor;    // of every code length: lanes start on boundaries of flat codes
    size_t markCount;    // first entries a chunk's lanes mark, each
    double bytesPerBit;  // maxBytesPerBit(table)
};

// Decodes the chunk from bit `start` towards the first entry that reaches
// `target` (UINT64_MAX: the end of the input) into `slot`. A slot whose
// memory cannot be had holds nothing: no marks, no pieces.
void decodeChunk(const ChunkBody& body, uint64_t start, uint64_t target, ChunkSlot& slot);

// Gets `slot`'s output buffers for a chunk of `bits` bits of input, as its
// decoding would; `body.data` is not read. Throws std::bad_alloc.
void reserveChunk(const ChunkBody& body, uint64_t bits, ChunkSlot& slot);

}  // namespace quorle::detail

// Decoding one body on several threads. The body is cut into chunks; each
// worker decodes a chunk from its first bit, speculatively, into a slot of
// its own (ChunkDecoder.h). The chunks are anchored in order on the calling
// thread: from the true end of the chunk before, the true path decodes until
// it stands where the chunk began an entry, one of its marks or checkpoints;
// from there the chunk's pieces are the true output. A chunk that shares no
// boundary with the true path is decoded again on the true path. The input
// is one window, a whole buffer's body, or a stream's windows one after the
// other (WindowRing.h), the workers going on into the next windows' chunks
// while the true path finishes the last one's.
//
// This only goes as far as valid codes go: at the first end-of-data code, a
// missing node or the last bytes of the input on the true path, it stops and
// says where, for the sequential decoder to finish the body from there. Every
// byte before that point has then been written, the same bytes the sequential
// decoder would have written; chunks past it are dropped.
#pragma once

#include <cstddef>
#include <cstdint>

#include "decode/ChunkDecoder.h"
#include "decode/DecodeTable.h"
#include "decode/LookupKernel.h"
#include "decode/OutputBuffer.h"
#include "decode/StretchJoin.h"
#include "decode/WorkerPool.h"

namespace quorle::detail {

struct ChunkLayout {
    uint64_t chunkBits = uint64_t{1} << 23;  // input per chunk: 1 MiB
    size_t slotCount = 0;                    // chunks decoded or waiting at once; 0: twice
                                             // the threads, plus two
    size_t markCount = DEFAULT_MARK_COUNT;   // first entries each lane of a chunk marks
    // Every code length a multiple of this: speculative chunks start at a bit
    // congruent to the body's first one modulo it, so on a code boundary when
    // the code is flat. 0: the table's own (DecodeTable::lengthDivisor).
    uint32_t lengthDivisor = 0;
    // Input read ahead at a time when the body comes from a stream; 0: the
    // decoder's own.
    size_t windowBytes = 0;
};

// A window of input the chunks are cut from: `end` bytes at `data`, all of
// them readable, cut from bit `first` up to bit `next`, where the next
// window's first chunk begins, or, for the last window, to its end.
struct ChunkWindow {
    const uint8_t* data = nullptr;
    size_t end = 0;
    uint64_t offset = 0;  // bytes of the input before data[0], from the first window's
    uint64_t first = 0;
    uint64_t next = UINT64_MAX;  // UINT64_MAX: the last window
};

class WindowRing;

// Where the chunks left the true path: at a code they do not take (an
// end-of-data code, a missing node), or near the end of the input, where more
// input would let them go on.
struct ChunksStop {
    uint64_t bit = 0;      // a true code boundary, where the sequential decoder takes over
    bool nearEnd = false;  // fewer than NEAR_END_BYTES of input lie past `bit`
};
// The input the chunks leave unread at its end, at most, when nothing but
// the end stopped them: the bytes a load needs.
inline constexpr size_t NEAR_END_BYTES = LOAD_BYTES;

// Decodes the body from bit `startBit` of `data` (`end` bytes, all of them
// readable) on `threads` threads, the calling one among them and the others
// from `pool`, and writes the true output to `output`. Threads or slot memory
// that cannot be had leave fewer workers, down to none: the calling thread
// then does it all. Exceptions from `output` (a full or failed sink) stop the
// workers and pass. `doneBit`, when not null, is kept at the bit before
// which nothing of `data` is read again, from before the first byte goes to
// `output` on.
ChunksStop decodeInChunks(const DecodeTable& table, const uint8_t* data, size_t end,
                          uint64_t startBit, unsigned threads, const ChunkLayout& layout,
                          OutputBuffer& output, ChunkSlots& slots, WorkerPool& pool,
                          uint64_t* doneBit = nullptr);

// Where the true path stopped in a stream: at bit `bit` of the ring's window
// `window`.
struct StreamStop {
    size_t window = 0;
    uint64_t bit = 0;
};

// The same over a stream, window after window from `ring` (begun, its
// windows cut with the divisor chunkDivisor() gives), the calling thread
// reading the next ones while it waits for a chunk. Exceptions from the ring's
// source pass too.
StreamStop decodeStreamInChunks(const DecodeTable& table, WindowRing& ring, unsigned threads,
                                const ChunkLayout& layout, OutputBuffer& output, ChunkSlots& slots,
                                WorkerPool& pool);

// The divisor the chunks of `layout` start at multiples of.
uint32_t chunkDivisor(const DecodeTable& table, const ChunkLayout& layout);

}  // namespace quorle::detail

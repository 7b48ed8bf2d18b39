// The encoder's two passes on several threads. The input is cut into chunks
// of one size (the last one shorter), which the calling thread reads in turn
// into a ring of slots while workers take them in order; the calling thread
// works on chunks too whenever every slot is taken.
//
// A source that reads anywhere (a file, memory) is read by the threads
// themselves, a piece of a chunk at a time; the slots then hold only codes.
//
// The first pass counts each chunk's symbols and adds the counts up, so the
// code is built once from the same counts as on one thread. The second pass
// codes each chunk into bits of its own (ChunkBits.h). A chunk's length is
// known once it is coded, and its place in the file once every chunk before
// it is: the thread that finds the next chunks' places shifts them there,
// and a writer thread hands them to the sink in order, joining the bytes
// where two chunks meet. The file is the one the one-thread encoder writes,
// bit for bit. At most the slots' chunks are held at once, whatever the
// size of the input.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "encode/EncodePlan.h"
#include "encode/PassChecksum.h"
#include "encode/SymbolCounts.h"
#include "encode/TwoPassSource.h"
#include "io/ByteSink.h"

namespace quorle::detail {

struct EncodeChunking {
    size_t chunkSymbols = 0;  // input symbols a chunk; 0: 1 MiB of input
    size_t slotCount = 0;     // chunks held at once; 0: twice the threads and two,
                              // at most MOST_ENCODE_SLOTS
    size_t pieceSymbols = 0;  // read at once from a source that reads anywhere;
                              // 0: 256 KiB of input, at most a chunk
};

// Slots enough for seven threads and the calling one: with 1 MiB chunks,
// each slot holds about 2 MiB (the input and its codes), so the run stays
// within about 48 MiB whatever the thread count. Workers beyond two fewer
// than the slots would only wait.
inline constexpr size_t MOST_ENCODE_SLOTS = 16;

// What the first pass found.
struct CountedInput {
    explicit CountedInput(bool wide) : counts(wide) {}

    // Takes in what another thread counted.
    void add(const CountedInput& other) {
        counts.add(other.counts);
        checksum.add(other.checksum);
    }

    SymbolCounts counts;
    PassChecksum checksum;  // of the bytes, when the input may change
};

class ParallelEncoder {
  public:
    // Works on `threads` threads, the calling one among them, started once
    // for both passes, and a writer thread for the second; threads that
    // cannot be started leave fewer, down to the calling thread alone.
    ParallelEncoder(TwoPassSource& input, bool wide, unsigned threads,
                    const EncodeChunking& chunking);
    ~ParallelEncoder();
    ParallelEncoder(const ParallelEncoder&) = delete;
    ParallelEncoder& operator=(const ParallelEncoder&) = delete;

    // The first pass.
    CountedInput count();

    // The second pass, after a rewind, with the plan made from `counted`'s
    // counts (or any plan that codes every symbol counted): writes the header,
    // the body and the end-of-data code, and gives the bytes written. Throws
    // InputChanged before the last chunk is written when this pass read other
    // bytes than `counted` says, and whatever the input and the sink throw.
    int64_t code(const EncodePlan& plan, const CountedInput& counted, ByteSink& output);

  private:
    class Run;
    std::unique_ptr<Run> run;
};

}  // namespace quorle::detail

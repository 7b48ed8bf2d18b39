// The decoder as the C interface runs it, for input handed over in any of the
// three ways a caller feeds it (CallerSource): a whole buffer, a read
// function, or a buffer pushed a piece at a time. It keeps its memory (the
// leaf list, the tables, the chunk slots, the windows, the block) from one
// input to the next.
//
// It holds the decoder's policy: tables or, when they cannot be had, the
// tree walk; a short body's narrow tables; whether a body is long enough for
// threads, the chunks' layout and the read-ahead windows of a read function.
// Every way runs the same header reader and table decoder over a
// BitInput into an OutputBuffer, so the bytes, the errors and the counts
// are the same.
//
// Pushed input has to stop wherever the caller's input or output room ends.
// The header is byte aligned and its length follows from its first fields
// (HeaderGeometry), so it is staged whole and read in one go. In the body, a
// source with nothing more to give yet throws InputSuspended; the table
// decoder then leaves the input at the start of the code it could not
// finish (its bytes stay in the block) and the output at the last whole
// symbol, and the next call decodes that code again with the new input.
// Input is taken only when the block is used up, so what the block holds
// between calls is never more than one unfinished code, and the bytes read
// past the end-of-data code are always from the last read: they go back to
// the caller's buffer. Output that finds no room waits in the sink; while it
// waits, no more input is taken.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "decode/BitInput.h"
#include "decode/CodedHeader.h"
#include "decode/DecodeTable.h"
#include "decode/OutputBuffer.h"
#include "decode/ParallelDecode.h"
#include "decode/WindowRing.h"
#include "decode/WorkerPool.h"
#include "io/CallerSink.h"
#include "io/CallerSource.h"
#include "io/HugePageBuffer.h"
#include "tree/CodeNode.h"

namespace quorle::detail {

// Why decoding pushed input returned.
enum class PushedStop {
    SUSPENDED,  // the input given so far is used up, or output waits
    ENDED,      // the body is decoded; the bytes after it are given back
};

class BodyDriver {
  public:
    static constexpr unsigned MAX_THREADS = 64;

    BodyDriver();
    ~BodyDriver();
    BodyDriver(const BodyDriver&) = delete;
    BodyDriver& operator=(const BodyDriver&) = delete;

    CallerSource& source() { return *sourceOf; }
    CallerSink& sink() { return sinkTo; }
    // Lets go of the caller's input and output at the end of a call.
    void detachCaller() {
        source().detach();
        sinkTo.detach();
    }
    OutputBuffer& output() { return out; }
    // Decoding threads, the caller's included: 1 to MAX_THREADS.
    void setThreads(unsigned count) { threads = count; }

    // Forgets the last input and its output, keeping the memory.
    void restart();

    // A whole file from the source: header, tables and body, the output
    // flushed. `inputBytes`: the input's size, when known. Empty input
    // decodes to nothing. Throws what the decoding and the sink throw.
    void decodeFile(std::optional<uint64_t> inputBytes);

    // Stages the pushed header's bytes from `in`; true once the whole header
    // is staged, or as much of it as is read before it is rejected.
    bool stageHeader(InputSpan& in);
    bool nothingStaged() const { return staged.empty(); }
    // Reads the staged header and gets the body's tables ready; the staging
    // is over either way. Throws DecodeError, std::bad_alloc.
    void startPushedBody();
    // Decodes the pushed body from `in` as far as it goes (`last`: nothing
    // follows it), the output flushed into the sink. Throws DecodeError and
    // std::bad_alloc, `in` then standing after the last byte used.
    PushedStop decodePushed(InputSpan& in, bool last);

    // Input bytes taken up to the byte that holds the last bit read.
    uint64_t consumed() const { return sourceOf->taken - unreadBytes(); }
    // Bytes at the start of a whole buffer that this decoding reads no more:
    // those behind the true path on threads, else those copied to the block.
    uint64_t inputDone() const { return runDoneBit ? *runDoneBit / 8 : sourceOf->taken; }

    // Tests: a layout used on several threads for a body of any size, small
    // chunks and windows included, in place of the usual ones.
    std::optional<ChunkLayout> fixedLayout;
    // Tests: returns once every thread kept has started (WorkerPool.h).
    void waitForWorkers() { workers.waitUntilStarted(); }

  private:
    void prepareBody(std::optional<uint64_t> bodyBytes);
    void decodeBody();
    bool usesThreads() const { return threads > 1 && !walkWithoutTables; }
    // Whether the body has a byte map and a test fixes no layout of chunks:
    // the callers below then leave it to the calling thread where that is faster.
    bool byteMapOnCallerAlone() const { return table.byteMap() != nullptr && !fixedLayout; }
    void decodeInParallel();
    void decodeBufferInParallel(InputSpan& whole);
    void decodeWindowsInParallel();
    void decodeCallInParallel(InputSpan& in, bool last);
    template <class Decode>
    auto onChunkOutput(Decode decode);
    void refetchAt(uint64_t bit);
    std::optional<ChunkLayout> chunkLayout(uint64_t bodyBytes) const;
    size_t windowBytes() const;
    bool makePushWindow(size_t capacity);
    size_t unreadBytes() const { return input.blockEnd() - (input.bitCursor() + 7) / 8; }
    void giveBackUnread(InputSpan& in, uint64_t takenBefore);
    void endStaging();

    CallerSource* sourceOf = nullptr;  // owned by `input`
    BitInput input;
    CallerSink sinkTo;
    OutputBuffer out;
    std::optional<OutputBuffer> chunkOut;  // the threads' output, once there are threads
    std::vector<uint8_t> staged;           // a pushed header's bytes, while it is incomplete
    CodedHeader header;                    // its leaf list is kept from one input to the next
    DecodeTable table;                     // kept too, for its storage
    std::unique_ptr<CodeNode> walkTree;    // the tree, only when the tables could not be had
    bool walkWithoutTables = false;
    std::optional<uint64_t> runDoneBit;  // while a whole buffer is decoded on threads
    unsigned threads = 1;
    ChunkSlots chunkSlots;      // kept, like the table, for their memory
    WorkerPool workers;         // the threads past the caller's, started once
    WindowRing ring;            // a read function's input, read ahead for the threads
    HugePageBuffer pushWindow;  // pushed input, with what the block held before it
};

}  // namespace quorle::detail

// A FileSink written on a thread of its own. A write(2) into the page cache
// or a pipe costs about as much as decoding the bytes on several threads
// does, and the library calls its write function on the one thread that
// also reads the input and joins the chunks (or, on one thread, decodes it
// all): behind a writer thread, the system copies one buffer out while the
// next is being decoded. Measured on one decoding thread with two
// processors: 8-11 % quicker to a file, 14 % to a pipe; on one processor,
// the same time.
//
// Bytes are copied into one of a few buffers, which the writer thread writes
// in order. A write that finds every buffer taken waits for the writer. Once
// a write has failed, every later one fails at once, as the sink's would, so
// decoding stops within a buffer or two of the failure.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

#include "FileSink.h"
#include "HugePageMemory.h"

namespace quorle::cli {

class BackgroundWriter {
  public:
    // Writes straight into `sink`, on the calling thread, when the buffers or
    // the thread cannot be had.
    explicit BackgroundWriter(FileSink& sink);
    // Finishes the writes.
    ~BackgroundWriter();
    BackgroundWriter(const BackgroundWriter&) = delete;
    BackgroundWriter& operator=(const BackgroundWriter&) = delete;

    // A write function of the library (quorle_write_fn) over the
    // BackgroundWriter `context`: 0, or -1 once a write has failed.
    static int writeTo(void* context, const void* bytes, size_t size);

    // Waits until every byte given is written, or a write has failed: the
    // sink is then as a direct writer would have left it.
    void finish();

  private:
    static constexpr size_t BUFFER_BYTES = 1 << 20;
    static constexpr size_t BUFFER_COUNT = 4;

    void write(const uint8_t* bytes, size_t count);
    void handOver();  // queues the buffer being filled, waits for a free one
    void writeQueued();

    FileSink& sink;
    HugePageMemory memory;  // the buffers, one after the other
    uint8_t* buffer(size_t k) const { return memory.get() + k * BUFFER_BYTES; }
    size_t filling = 0;  // the buffer being filled
    size_t used = 0;     // its bytes

    std::mutex mutex;
    std::condition_variable changed;
    struct Filled {
        size_t buffer;
        size_t size;
    };
    std::deque<Filled> queued;  // buffers to write, in order
    std::vector<size_t> spare;  // buffers free to fill
    bool failed = false;
    bool finishing = false;
    std::thread writer;  // not joinable when writing directly
};

}  // namespace quorle::cli

// Decoded bytes gathered into a large buffer and handed to the sink in blocks,
// so that a symbol costs a store, not a system call.
#pragma once

#include <cstdint>
#include <memory>

#include "io/ByteSink.h"

namespace quorle::detail {

class OutputBuffer {
  public:
    explicit OutputBuffer(ByteSink& sink, size_t capacity = 256 * 1024);
    ~OutputBuffer();
    OutputBuffer(const OutputBuffer&) = delete;
    OutputBuffer& operator=(const OutputBuffer&) = delete;

    void put(uint8_t byte) {
        if (used == capacity) {
            makeRoom();
        }
        buffer[used++] = byte;
    }

    // Hands everything buffered to the sink. Never throws: the caller asks the
    // sink whether it failed.
    void flush();

    // Puts `count` bytes after those buffered: a run too long for the free
    // room goes to the sink as it is, with no copy.
    //
    // put(), write() and reserve() throw WriteError once a write to the sink
    // has failed.
    void write(const uint8_t* bytes, size_t count);

    // Direct writing, for decoders that store several bytes at a time: the
    // free room from cursor() up to limit() holds at least `count` bytes after
    // reserve(count), and commit(p) takes the bytes before `p` as written.
    // Bytes stored past the committed position are scratch and never written.
    void reserve(size_t count);
    uint8_t* cursor() { return buffer.get() + used; }
    uint8_t* limit() { return buffer.get() + capacity; }
    void commit(uint8_t* position) { used = static_cast<size_t>(position - buffer.get()); }

    // Drops the bytes buffered, unwritten: after a sink that refused them.
    void discard() { used = 0; }

    // Bytes the run has written, counted here rather than asked of the sink
    // (a pipe has no write position).
    int64_t bytesWritten() const { return flushed + static_cast<int64_t>(used); }

    ByteSink& sink() { return target; }

  private:
    // Flushes for room during decoding; throws WriteError if the sink failed.
    void makeRoom();
    void stopIfFailed() const;

    ByteSink& target;
    size_t capacity;
    // Not cleared: a byte is stored before it is handed on.
    std::unique_ptr<uint8_t[]> buffer;
    size_t used = 0;
    int64_t flushed = 0;  // bytes already handed to the sink
};

}  // namespace quorle::detail

// Decoded bytes gathered into a large buffer and handed to the sink in blocks,
// so that a symbol costs a store, not a system call. A sink that offers memory
// of its own (ByteSink::room, a caller's buffer) is written in place instead,
// with no copy, for as long as its room holds what the decoder asks for; the
// last bytes then go through the buffer.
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
        area[used++] = byte;
    }

    // Hands everything buffered to the sink. Throws nothing of its own: the
    // caller asks the sink whether it failed. Writing in place goes on in
    // the room left, if enough; so does it after anything else wrote to the
    // sink, once flushed.
    void flush();

    // Writes in place from here on, as long as the sink offers room: after
    // the sink is given new memory, with nothing buffered.
    void followSink();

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
    uint8_t* cursor() { return area + used; }
    uint8_t* limit() { return area + capacity; }
    void commit(uint8_t* position) { used = static_cast<size_t>(position - area); }

    // Drops the bytes buffered, unwritten: after a sink that refused them.
    // Writing goes back to the buffer until followSink().
    void discard() {
        used = 0;
        useBuffer();
    }

    // Bytes the run has written, counted here rather than asked of the sink
    // (a pipe has no write position).
    int64_t bytesWritten() const { return flushed + static_cast<int64_t>(used); }

    ByteSink& sink() { return target; }

  private:
    // Flushes for room during decoding; throws WriteError if the sink failed.
    void makeRoom();
    void handOver();
    void stopIfFailed() const;
    void useBuffer() {
        area = buffer.get();
        capacity = bufferSize;
        inPlace = false;
    }

    // Less room than this in the sink's memory is filled through the buffer:
    // writing in place saves nothing on a few bytes.
    static constexpr size_t MIN_ROOM_IN_PLACE = 4096;

    ByteSink& target;
    size_t bufferSize;
    // Not cleared: a byte is stored before it is handed on.
    std::unique_ptr<uint8_t[]> buffer;
    uint8_t* area;         // where bytes are stored: `buffer`, or the sink's room
    size_t capacity;       // bytes `area` holds
    bool inPlace = false;  // `area` is the sink's room
    size_t used = 0;       // bytes of `area` stored and not yet handed over
    int64_t flushed = 0;   // bytes already handed to the sink
};

}  // namespace quorle::detail

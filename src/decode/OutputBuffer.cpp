/*
 * Moves gathered bytes to the sink and picks where the next ones are stored, the sink's room or
 * the private buffer. Handing over leaves `used` at zero, so the area can then be switched without
 * losing bytes. When space runs out, makeRoom flushes first and then turns a sink failure into
 * WriteError.
 */
#include "decode/OutputBuffer.h"

#include <cstring>
#include <span>

namespace quorle::detail {

OutputBuffer::OutputBuffer(ByteSink& sink, size_t capacity)
    : target(sink),
      bufferSize(capacity),
      buffer(std::make_unique_for_overwrite<uint8_t[]>(capacity)),
      area(buffer.get()),
      capacity(capacity) {}

OutputBuffer::~OutputBuffer() {
    handOver();
}

void OutputBuffer::flush() {
    handOver();
    if (inPlace) {
        followSink();  // the room left, if enough
    }
}

void OutputBuffer::handOver() {
    if (used > 0) {
        if (inPlace) {
            target.wroteInPlace(used);
        } else {
            target.write(area, used);
        }
        flushed += static_cast<int64_t>(used);
        used = 0;
    }
}

void OutputBuffer::followSink() {
    const std::span<uint8_t> room = target.room();
    if (room.size() >= MIN_ROOM_IN_PLACE) {
        area = room.data();
        capacity = room.size();
        inPlace = true;
    } else {
        useBuffer();
    }
}

void OutputBuffer::makeRoom() {
    flush();
    stopIfFailed();
}

void OutputBuffer::stopIfFailed() const {
    if (target.failed()) {
        throw WriteError{};
    }
}

// The sink's room, once too small for `count`, leaves its last bytes to the
// buffer, which the flushes copy into it.
void OutputBuffer::reserve(size_t count) {
    if (capacity - used >= count) {
        return;
    }
    makeRoom();
    // Nothing is pending now, so all of `capacity` is free. With 3000 of 5000 in-place bytes used,
    // reserve(4096) leaves 2000 of room, too few, and gets the buffer here.
    if (capacity >= count) {
        return;
    }
    if (bufferSize < count) {
        buffer = std::make_unique_for_overwrite<uint8_t[]>(count);
        bufferSize = count;
    }
    // Until this call `area` may still point at the buffer just replaced.
    useBuffer();
}

void OutputBuffer::write(const uint8_t* bytes, size_t count) {
    if (count <= capacity - used) {
        std::memcpy(area + used, bytes, count);
        used += count;
        return;
    }
    // Bytes gathered earlier must reach the sink before these.
    makeRoom();
    target.write(bytes, count);
    flushed += static_cast<int64_t>(count);
    if (inPlace) {
        followSink();  // the room now starts after them
    }
    stopIfFailed();
}

}  // namespace quorle::detail

#include "decode/OutputBuffer.h"

#include <cstring>

namespace quorle::detail {

OutputBuffer::OutputBuffer(ByteSink& sink, size_t capacity)
    : target(sink),
      capacity(capacity),
      buffer(std::make_unique_for_overwrite<uint8_t[]>(capacity)) {}

OutputBuffer::~OutputBuffer() {
    flush();
}

void OutputBuffer::flush() {
    if (used > 0) {
        target.write(buffer.get(), used);
        flushed += static_cast<int64_t>(used);
        used = 0;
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

void OutputBuffer::reserve(size_t count) {
    if (capacity - used >= count) {
        return;
    }
    makeRoom();
    if (capacity < count) {
        buffer = std::make_unique_for_overwrite<uint8_t[]>(count);
        capacity = count;
    }
}

void OutputBuffer::write(const uint8_t* bytes, size_t count) {
    if (count <= capacity - used) {
        std::memcpy(buffer.get() + used, bytes, count);
        used += count;
        return;
    }
    makeRoom();
    target.write(bytes, count);
    flushed += static_cast<int64_t>(count);
    stopIfFailed();
}

}  // namespace quorle::detail

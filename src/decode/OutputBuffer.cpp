#include "decode/OutputBuffer.h"

#include <cstring>

namespace quorle::detail {

OutputBuffer::OutputBuffer(ByteSink& sink, size_t capacity) : target(sink), buffer(capacity) {}

OutputBuffer::~OutputBuffer() {
    flush();
}

void OutputBuffer::flush() {
    if (used > 0) {
        target.write(buffer.data(), used);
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
    if (buffer.size() - used >= count) {
        return;
    }
    makeRoom();
    if (buffer.size() < count) {
        buffer.resize(count);
    }
}

void OutputBuffer::write(const uint8_t* bytes, size_t count) {
    if (count <= buffer.size() - used) {
        std::memcpy(buffer.data() + used, bytes, count);
        used += count;
        return;
    }
    makeRoom();
    target.write(bytes, count);
    flushed += static_cast<int64_t>(count);
    stopIfFailed();
}

}  // namespace quorle::detail

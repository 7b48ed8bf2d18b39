/*
 * Holds output bytes and hands them to the sink in one write per flush, the last from the
 * destructor.
 */
#include "coded/OutputBuffer.h"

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

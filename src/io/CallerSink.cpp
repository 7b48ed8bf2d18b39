/*
 * Routes output by mode: dropped, passed to the writer, or copied into the caller's buffer. What
 * does not fit there either ends the run with OutputFull or is queued until drain() moves it on.
 */
#include "io/CallerSink.h"

#include <algorithm>
#include <cstring>

namespace quorle::detail {

void CallerSink::write(const uint8_t* bytes, size_t count) {
    switch (mode) {
        case Mode::DETACHED:
            return;
        case Mode::WRITER:
            target->write(bytes, count);
            return;
        case Mode::BUFFER:
        case Mode::PENDING:
            break;
    }
    // While older output is queued nothing goes straight to the buffer, or newer bytes would
    // overtake it.
    const size_t fits = pending.empty() ? std::min(count, out->size - out->pos) : 0;
    if (fits > 0) {
        std::memcpy(out->data + out->pos, bytes, fits);
        out->pos += fits;
    }
    if (fits < count) {
        if (mode == Mode::BUFFER) {
            throw OutputFull{};
        }
        pending.insert(pending.end(), bytes + fits, bytes + count);
        hasPending = true;
    }
}

void CallerSink::drain() {
    if (!hasPending) {
        return;
    }
    const size_t count = std::min(pending.size() - pendingFrom, out->size - out->pos);
    std::memcpy(out->data + out->pos, pending.data() + pendingFrom, count);
    out->pos += count;
    // The queue is freed only once delivered whole; until then this offset marks where the next
    // drain resumes.
    pendingFrom += count;
    if (pendingFrom == pending.size()) {
        clearPending();
    }
}

}  // namespace quorle::detail

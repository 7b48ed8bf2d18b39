// Where the decoder's output goes as a library caller takes it: a buffer that,
// once full, stops the decoding; a buffer refilled call after call, whose
// overflow waits in `pending` for the next; or a write function (itself a
// ByteSink).
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "io/ByteSink.h"

namespace quorle::detail {

// Bytes of the caller's buffer, `pos` of them written.
struct OutputSpan {
    uint8_t* data = nullptr;
    size_t size = 0;
    size_t pos = 0;
};

class CallerSink final : public ByteSink {
  public:
    void write(const uint8_t* bytes, size_t count) override;
    bool failed() const override { return false; }
    // A buffer that stops the decoding once full is written in place; one
    // with output pending must take it first.
    std::span<uint8_t> room() override {
        if (mode != Mode::BUFFER) {
            return {};
        }
        return {out->data + out->pos, out->size - out->pos};
    }
    void wroteInPlace(size_t count) override { out->pos += count; }

    // With `stopWhenFull`, a write that does not fit throws OutputFull;
    // else its overflow waits.
    void attach(OutputSpan* buffer, bool stopWhenFull) {
        mode = stopWhenFull ? Mode::BUFFER : Mode::PENDING;
        out = buffer;
    }
    void attach(ByteSink& writer) {
        mode = Mode::WRITER;
        target = &writer;
    }
    void detach() { mode = Mode::DETACHED; }

    // Moves what is pending into the buffer, as far as it has room.
    void drain();
    void clearPending() {
        pending.clear();
        pendingFrom = 0;
        hasPending = false;
    }

    bool hasPending = false;  // output decoded but not yet delivered

  private:
    enum class Mode { DETACHED, BUFFER, PENDING, WRITER };

    Mode mode = Mode::DETACHED;
    OutputSpan* out = nullptr;
    ByteSink* target = nullptr;
    std::vector<uint8_t> pending;
    size_t pendingFrom = 0;  // bytes of `pending` already delivered
};

}  // namespace quorle::detail

// A window's input read through a source: all at once, or a piece at a time
// as the threads' idle work while the window before it is decoded. A failed
// read ends the window; what was read before it is decoded first.
#pragma once

#include <cstddef>
#include <cstdint>

#include "decode/ParallelDecode.h"
#include "io/ByteSource.h"

namespace quorle::detail {

class WindowFill final : public IdleWork {
  public:
    WindowFill(ByteSource& source, uint8_t* into, size_t capacity)
        : source(&source), into(into), capacity(capacity) {}

    bool step() override { return readSome(IDLE_READ_BYTES); }
    void finish() {
        while (readSome(capacity)) {
        }
    }

    size_t filled = 0;
    bool ended = false;   // by the end of the input, or a failed read
    bool failed = false;  // by a failed read

  private:
    // A read at a time in the idle work, so that a chunk ready to be joined
    // waits for one read at most.
    static constexpr size_t IDLE_READ_BYTES = 256 * 1024;

    bool readSome(size_t most);

    ByteSource* source;
    uint8_t* into;
    size_t capacity;
};

}  // namespace quorle::detail

// The decoder's input as a library caller hands it over: a whole buffer, a
// buffer pushed a piece at a time, or a read function (itself a ByteSource).
// Bytes read and then found not to be needed can be given back: they are
// handed out again before anything more is read, so the input taken stays
// exact however far ahead the decoder read.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "io/ByteSource.h"

namespace quorle::detail {

// Bytes of the caller's buffer, `pos` of them taken.
struct InputSpan {
    const uint8_t* data = nullptr;
    size_t size = 0;
    size_t pos = 0;
};

// The source has no byte to give now, but the input has not ended.
struct InputSuspended {};

class CallerSource final : public ByteSource {
  public:
    size_t read(uint8_t* destination, size_t capacity) override;
    // Unknown, so that the block is the largest: it must hold any one code.
    std::optional<int64_t> size() const override { return std::nullopt; }
    // The rest of a whole buffer (attachWhole), which outlives the call.
    std::optional<std::span<const uint8_t>> lendRest() override;

    // Reads from `buffer`; with `last`, its end is the input's. While `*hold`
    // (when not null) is true, or once a buffer not `last` is used up, a
    // read throws InputSuspended.
    void attach(InputSpan* buffer, bool last, const bool* hold);
    // The caller's whole input, `last` and never held, whose bytes the
    // decoder may read where they lie (lendRest).
    void attachWhole(InputSpan* buffer) {
        attach(buffer, true, nullptr);
        lends = true;
    }
    void attach(ByteSource& reader);
    void detach();
    bool readsReader() const { return mode == Mode::READER; }
    // Bytes read from the reader and not used, in order, MAX_GIVEN_BACK
    // spans at most. They must stay where they are until they are read
    // again. With `thenFail`, a read of the reader failed after them: the
    // read that comes next fails as it did.
    static constexpr size_t MAX_GIVEN_BACK = 4;
    void giveBack(std::span<const std::span<const uint8_t>> spans, bool thenFail);

    // The caller's whole input, when decoding a whole buffer; else null.
    InputSpan* wholeBuffer() const {
        return mode == Mode::BUFFER && lastInput && holdInput == nullptr ? in : nullptr;
    }
    // Reads on from byte `at` of the whole buffer, as if the bytes before it
    // had been handed out.
    void seekWhole(size_t at) {
        in->pos = at;
        taken = at;
    }

    uint64_t taken = 0;  // bytes handed out since the input began

  private:
    enum class Mode { DETACHED, BUFFER, READER };

    size_t readBuffer(uint8_t* destination, size_t capacity);
    size_t readReader(uint8_t* destination, size_t capacity);

    Mode mode = Mode::DETACHED;
    InputSpan* in = nullptr;
    bool lastInput = false;
    bool lends = false;  // attachWhole: the buffer is lent, not copied
    const bool* holdInput = nullptr;
    ByteSource* reader = nullptr;
    std::array<std::span<const uint8_t>, MAX_GIVEN_BACK> givenBack;
    bool failAfterGivenBack = false;
};

}  // namespace quorle::detail

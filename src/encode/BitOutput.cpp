#include "encode/BitOutput.h"

#include <algorithm>
#include <cassert>

namespace quorle::detail {

namespace {

constexpr size_t FIRST_CAPACITY = 4096;

}  // namespace

BitOutput::BitOutput(ByteSink& target)
    : sink(target),
      buffer(std::make_unique_for_overwrite<uint8_t[]>(FIRST_CAPACITY + SLACK)),
      capacity(FIRST_CAPACITY),
      base(buffer.get()),
      limit(buffer.get() + capacity),
      state{buffer.get(), 0, 0} {
    buffer[0] = 0;  // the byte drain() moves to the front, even when nothing was appended
}

BitOutput::BitOutput(ByteSink& target, std::span<uint8_t> room)
    : sink(target),
      capacity(0),
      base(room.data()),
      limit(room.data() + room.size() - SLACK),
      state{room.data(), 0, 0} {
    assert(room.size() > SLACK);
    room[0] = 0;  // the byte grow() moves to its buffer, even when nothing was appended
}

void BitOutput::put(uint64_t value, int32_t width) {
    reserve(16);
    if (width > 32) {
        put(value >> 32, width - 32);
        width = 32;
    }
    if (width > 0) {
        const uint64_t mask = (uint64_t{1} << width) - 1;
        appendBits(state, value & mask, static_cast<uint32_t>(width));
    }
}

void BitOutput::putWords(const std::vector<uint32_t>& words, int32_t length) {
    // The top word holds what is left over after the whole words below it.
    auto index = static_cast<size_t>(length + 31) / 32;
    int32_t width = length - 32 * static_cast<int32_t>(index - 1);
    while (index-- > 0) {
        put(index < words.size() ? words[index] : 0, width);
        width = 32;
    }
}

// Drains, and grows the buffer (at least doubling it, up to CAPACITY) while
// it holds fewer than four such reservations: a reservation is the most a
// coding step may write, and a buffer only just larger would hand the sink a
// block of what one step wrote, a few KiB. A reservation that the rest of
// the caller's room cannot take moves the codes on into a buffer of the
// output's own.
void BitOutput::makeRoom(size_t bytes) {
    drain();
    if (buffer != nullptr && (capacity == CAPACITY || bytes <= capacity / 4)) {
        return;
    }
    grow(bytes);
}

void BitOutput::grow(size_t bytes) {
    capacity = std::min(std::max({bytes, 2 * capacity, FIRST_CAPACITY}), CAPACITY);
    auto grown = std::make_unique_for_overwrite<uint8_t[]>(capacity + SLACK);
    grown[0] = *state.next;  // the partly filled byte
    buffer = std::move(grown);
    base = buffer.get();
    limit = base + capacity;
    state.next = base;
}

void BitOutput::drain() {
    const auto complete = static_cast<size_t>(state.next - base);
    sink.write(base, complete);
    drained += static_cast<int64_t>(complete);
    if (buffer == nullptr) {
        base = state.next;  // the room goes on after what the sink has
        return;
    }
    // The partly filled byte moves to the front; the last append wrote it.
    buffer[0] = *state.next;
    state.next = buffer.get();
}

void BitOutput::finish() {
    if (state.count > 0) {
        // The last append already stored the pending bits with zeros below them.
        ++state.next;
        state.count = 0;
        state.bits = 0;
    }
    drain();
}

uint64_t BitOutput::bitsWritten() const {
    return static_cast<uint64_t>(drained + (state.next - base)) * 8 + state.count;
}

int64_t BitOutput::bytesWritten() const {
    return static_cast<int64_t>((bitsWritten() + 7) / 8);  // a partial byte counts whole
}

}  // namespace quorle::detail

#include "decode/WindowRing.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace quorle::detail {

bool WindowRing::begin(ByteSource& from, std::span<const uint8_t> held, uint64_t firstBit,
                       size_t windowBytes, uint32_t lengthDivisor) {
    source = &from;
    startBit = firstBit;
    divisor = std::max<uint32_t>(lengthDivisor, 1);
    // The overlap must hold a whole divisor and the loads near a window's
    // end; a window, several overlaps. Window and overlap fit in the bytes
    // asked for, which a multiple of the huge page size fills exactly.
    const size_t divisorBytes = (divisor + 7) / 8;
    const size_t leastOverlap = 2 * NEAR_END_BYTES + divisorBytes;
    capacity = std::max({windowBytes, held.size() + 2 * NEAR_END_BYTES, 8 * leastOverlap});
    overlap = std::min(MOST_OVERLAP, capacity / 8);
    for (HugePageBuffer& buffer : buffers) {
        if (buffer.size() < capacity) {
            try {
                buffer = HugePageBuffer();
                buffer = HugePageBuffer(capacity);
            } catch (const std::bad_alloc&) {
                return false;
            }
        }
    }
    opened = 1;
    taken = 0;
    released = 0;
    lastComplete = false;
    readFailed = false;
    std::memcpy(buffers[0].data(), held.data(), held.size());
    windows[0] = {buffers[0].data(), held.size(), 0, firstBit, UINT64_MAX};
    fresh[0] = held.size();
    return true;
}

bool WindowRing::isComplete(size_t window) const {
    return window + 1 < opened || lastComplete || slotOf(window).end == capacity;
}

void WindowRing::read(size_t most) {
    ChunkWindow& window = slotOf(opened - 1);
    const size_t room = capacity - window.end;
    try {
        const size_t count =
            source->read(buffers[(opened - 1) % COUNT].data() + window.end, std::min(most, room));
        window.end += count;
        if (count == 0) {
            complete(true);
        } else if (count == room) {
            complete(false);
        }
    } catch (const ReadError&) {
        readFailed = true;
        complete(true);
    }
}

// The window being read is whole: the last one, its chunks going on to its
// end, or one whose chunks end at a bit congruent to the first one's modulo
// the divisor, about `overlap` bytes before its end.
void WindowRing::complete(bool last) {
    ChunkWindow& window = slotOf(opened - 1);
    if (last) {
        lastComplete = true;
        window.next = UINT64_MAX;
        return;
    }
    const uint64_t bit = (window.offset + window.end - overlap) * 8;
    window.next = bit - (bit - startBit) % divisor - window.offset * 8;
}

// The next window begins with the bytes of the one before from the byte its
// first chunk starts in.
void WindowRing::open() {
    const ChunkWindow& before = slotOf(opened - 1);
    const auto from = static_cast<size_t>(before.next / 8);
    const size_t head = before.end - from;
    uint8_t* const data = buffers[opened % COUNT].data();
    std::memmove(data, before.data + from, head);
    slotOf(opened) = {data, head, before.offset + from, before.next % 8, UINT64_MAX};
    fresh[opened % COUNT] = head;
    ++opened;
}

bool WindowRing::readSome() {
    if (!isComplete(opened - 1)) {
        read(IDLE_READ_BYTES);
        return true;
    }
    if (lastComplete || opened - released == COUNT) {
        return false;
    }
    open();
    return true;
}

const ChunkWindow& WindowRing::first() {
    while (!isComplete(0)) {
        read(capacity);
    }
    return windows[0];
}

const ChunkWindow* WindowRing::next() {
    if (taken == opened) {
        if (lastComplete) {
            return nullptr;
        }
        open();  // a buffer is free: the run holds one window at most now
    }
    while (!isComplete(taken)) {
        read(capacity);
    }
    return &slotOf(taken++);
}

const ChunkWindow* WindowRing::takeReady() {
    return taken < opened && isComplete(taken) ? &slotOf(taken++) : nullptr;
}

size_t WindowRing::unread(size_t window, uint64_t bit,
                          std::array<std::span<const uint8_t>, COUNT>& spans) const {
    const ChunkWindow& at = slotOf(window);
    const auto from = static_cast<size_t>(bit / 8);
    size_t count = 0;
    spans[count++] = {at.data + from, at.end - from};
    for (size_t later = window + 1; later < opened; ++later) {
        const ChunkWindow& after = slotOf(later);
        const size_t head = fresh[later % COUNT];
        spans[count++] = {after.data + head, after.end - head};
    }
    return count;
}

}  // namespace quorle::detail

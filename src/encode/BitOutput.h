// Bits packed most significant bit first into bytes, gathered in a buffer
// and handed to a sink in blocks; the last byte is padded with zeros. The
// buffer starts small and grows, up to CAPACITY, as reservations ask for
// more, so that a header or a short body costs a small buffer.
//
// The bits not yet complete in a byte sit in a 64-bit buffer. Each append
// shifts a code in and stores the whole buffer as eight bytes at the write
// position, which then moves on by the whole bytes it holds: no loop and no
// branch per code, at the price of eight bytes of slack behind the buffer.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>
#include <memory>
#include <span>
#include <vector>

#include "io/ByteSink.h"

namespace quorle::detail {

// The write position and the pending bits, copied into locals by hot loops.
struct BitCursor {
    uint8_t* next;   // the byte the pending bits belong to
    uint64_t bits;   // the pending bits in the low `count` bits
    uint32_t count;  // pending bits, 0 to 7 between appends
};

// The longest code one append takes: 7 pending bits plus it fill 64.
inline constexpr int32_t MAX_APPEND_BITS = 57;

// Shifts in the low `length` bits of `code` without storing them; `code` must
// have no bits above them, and the pending bits must stay within 64.
inline void shiftInBits(BitCursor& cursor, uint64_t code, uint32_t length) {
    cursor.bits = (cursor.bits << length) | code;
    cursor.count += length;
}

// Stores the pending bits (at least one) as eight bytes at `next` and moves on
// by the whole bytes among them.
inline void storeBits(BitCursor& cursor) {
    uint64_t word = cursor.bits << (64 - cursor.count);
    if constexpr (std::endian::native == std::endian::little) {
        word = __builtin_bswap64(word);
    }
    std::memcpy(cursor.next, &word, sizeof word);
    cursor.next += cursor.count >> 3;
    cursor.count &= 7;
}

// Appends the low `length` bits of `code`, 1 to MAX_APPEND_BITS of them.
inline void appendBits(BitCursor& cursor, uint64_t code, uint32_t length) {
    shiftInBits(cursor, code, length);
    storeBits(cursor);
}

class BitOutput {
  public:
    explicit BitOutput(ByteSink& sink);
    // Codes straight into `room`, whose last SLACK bytes take the last
    // store's spill: the sink is handed bytes that are already in the room,
    // in order, and once the room is full, bytes of a buffer of the output's
    // own. For codes whose place is a room of the caller's, with no copy.
    BitOutput(ByteSink& sink, std::span<uint8_t> room);
    BitOutput(const BitOutput&) = delete;
    BitOutput& operator=(const BitOutput&) = delete;

    // Appends the low `width` bits of `value`, any width up to 64.
    void put(uint64_t value, int32_t width);
    // Appends a number of `length` bits held in 32-bit words, least significant first.
    void putWords(const std::vector<uint32_t>& words, int32_t length);

    // Makes sure `bytes` more bytes can be appended without reaching the end
    // of the buffer, handing the complete bytes to the sink if needed.
    void reserve(size_t bytes) {
        if (static_cast<size_t>(limit - state.next) < bytes) {
            makeRoom(bytes);
        }
    }

    // The most `reserve` can promise.
    static constexpr size_t CAPACITY = 512 * 1024;
    // The bytes after the last position that an append may store into.
    static constexpr size_t SLACK = 8;

    BitCursor& cursor() { return state; }

    // Pads the last byte with zeros and hands everything to the sink.
    void finish();

    // Bytes produced so far, the partly filled one included.
    int64_t bytesWritten() const;
    // Bits produced so far.
    uint64_t bitsWritten() const;

  private:
    void makeRoom(size_t bytes);
    void grow(size_t bytes);
    void drain();

    ByteSink& sink;
    // Not cleared: every byte is stored before it is read, and a short
    // output touches only the start of it. Null while the codes go into the
    // caller's room.
    std::unique_ptr<uint8_t[]> buffer;
    size_t capacity;  // bytes of `buffer` before the slack
    uint8_t* base;    // the first byte not handed to the sink yet
    uint8_t* limit;   // where reserved room ends; the slack for the last store follows
    BitCursor state;
    int64_t drained = 0;  // bytes already handed to the sink
};

}  // namespace quorle::detail

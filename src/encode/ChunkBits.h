// The coded bits of one chunk of the input, coded on their own from a byte
// boundary and then moved to where they stand in the file. A chunk's place is
// known only once every chunk before it has been coded (its length is the
// sum of its codes' lengths), so a chunk is coded first and shifted after:
// a pass over its bytes that costs a small part of the coding, done on the
// thread that learns the place. Where two chunks meet, the last byte of one
// and the first of the next share bits; the writer joins them.
//
// The codes go into room set aside for the chunk's slot, used again by each
// chunk the slot holds: a bit output codes straight into it, and what it
// hands over in place is only counted. Codes that outgrow it (a most
// lopsided chunk, whose symbols all have long codes) move to memory of their
// own.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>
#include <span>
#include <vector>

#include "io/ByteSink.h"

namespace quorle::detail {

class ChunkBits {
  public:
    ChunkBits() = default;
    explicit ChunkBits(std::span<uint8_t> room) : room(room) {}

    uint8_t* data() { return spilled ? spill.data() : room.data(); }
    size_t size() const { return length; }

    // Empties it for the next chunk; memory of its own is given back.
    void clear();
    // Bytes at the end of the codes in the room itself are taken in place.
    void append(const uint8_t* bytes, size_t count);
    // The room a bit output may code into, once cleared.
    std::span<uint8_t> codingRoom() const { return room; }

    // Moves the codes, coded from bit 0, to bit `offset % 8` of the first
    // byte; the bits before them and after them are zeros.
    void place(uint64_t at);

    uint64_t bits = 0;    // how many
    uint64_t offset = 0;  // the bit of the file where they start

  private:
    // Puts bytes after the codes, in the room while it has a byte to spare.
    void copyIn(const uint8_t* bytes, size_t count);

    std::span<uint8_t> room;     // the slot's, with a byte to spare for the shift
    std::vector<uint8_t> spill;  // the codes, once they outgrow the room
    bool spilled = false;
    size_t length = 0;  // bytes of codes, from bit `offset % 8` of the first
};

// Hands what a bit output writes to a chunk's bits.
class ChunkSink final : public ByteSink {
  public:
    void write(const uint8_t* bytes, size_t count) override { target->append(bytes, count); }
    bool failed() const override { return false; }

    ChunkBits* target = nullptr;
};

inline void ChunkBits::clear() {
    length = 0;
    spilled = false;
    spill = {};
}

inline void ChunkBits::append(const uint8_t* bytes, size_t count) {
    if (spilled || bytes != room.data() + length) {  // not coded in place
        copyIn(bytes, count);
    }
    length += count;
}

inline void ChunkBits::copyIn(const uint8_t* bytes, size_t count) {
    if (!spilled && room.size() - length > count) {  // a byte to spare after them
        std::memcpy(room.data() + length, bytes, count);
        return;
    }
    if (!spilled) {
        spill.assign(room.data(), room.data() + length);
        spilled = true;
    }
    spill.insert(spill.end(), bytes, bytes + count);
}

inline void ChunkBits::place(uint64_t at) {
    offset = at;
    const auto shift = static_cast<uint32_t>(at % 8);
    if (shift == 0) {
        return;
    }
    const size_t shifted = (shift + bits + 7) / 8;  // at most one byte more
    if (shifted > length && !spilled && length < room.size()) {
        room[length++] = 0;  // the byte to spare
    } else if (shifted > length) {
        const uint8_t zero = 0;
        append(&zero, 1);
    }
    uint8_t* p = data();
    // From the end back, so that every byte is read before it is written: a
    // byte takes the top of its own bits and the low bits of the one before.
    size_t left = length;  // bytes [0, left) are yet to move
    for (; left > 8; left -= 8) {
        uint64_t word = 0;
        std::memcpy(&word, p + left - 8, sizeof word);
        if constexpr (std::endian::native == std::endian::little) {
            word = __builtin_bswap64(word);
        }
        word = word >> shift | uint64_t{p[left - 9]} << (64 - shift);
        if constexpr (std::endian::native == std::endian::little) {
            word = __builtin_bswap64(word);
        }
        std::memcpy(p + left - 8, &word, sizeof word);
    }
    for (; left > 1; --left) {
        p[left - 1] = static_cast<uint8_t>(p[left - 1] >> shift | p[left - 2] << (8 - shift));
    }
    p[0] = static_cast<uint8_t>(p[0] >> shift);
}

}  // namespace quorle::detail

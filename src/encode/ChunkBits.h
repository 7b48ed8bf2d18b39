// The coded bits of one chunk of the input, coded on their own from a byte
// boundary and then moved to where they stand in the file. A chunk's place is
// known only once every chunk before it has been coded (its length is the
// sum of its codes' lengths), so a chunk is coded first and shifted after:
// a pass over its bytes that costs a small part of the coding, done on the
// thread that learns the place. Where two chunks meet, the last byte of one
// and the first of the next share bits; the writer joins them.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>
#include <vector>

namespace quorle::detail {

struct ChunkBits {
    std::vector<uint8_t> bytes;  // the codes, from bit `offset % 8` of the first byte
    uint64_t bits = 0;           // how many
    uint64_t offset = 0;         // the bit of the file where they start

    // Moves the codes, coded from bit 0, to bit `offset % 8` of the first
    // byte; the bits before them and after them are zeros.
    void place(uint64_t at);
};

inline void ChunkBits::place(uint64_t at) {
    offset = at;
    const auto shift = static_cast<uint32_t>(at % 8);
    if (shift == 0) {
        return;
    }
    bytes.resize((shift + bits + 7) / 8, 0);  // at most one byte more
    uint8_t* p = bytes.data();
    // From the end back, so that every byte is read before it is written: a
    // byte takes the top of its own bits and the low bits of the one before.
    size_t left = bytes.size();  // bytes [0, left) are yet to move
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

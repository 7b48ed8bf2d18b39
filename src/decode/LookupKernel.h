// The vocabulary every table decoding loop is written in (the fast loop, the
// lanes, the chain, the one-entry-at-a-time step): 64-bit loads byte-swapped
// so that the next bit is the most significant, a bit window refilled the
// branchless way, the first- and second-level lookups, and putting an entry's
// or a leaf's bytes. The bounds the loops rely on are derived here from the
// table's constants, and asserted where they are relied on.
#pragma once

#include <bit>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "decode/DecodeTable.h"

namespace quorle::detail {

// Unread bytes needed for a load.
inline constexpr size_t LOAD_BYTES = 8;
// Valid bits in a bit window after a refill, at least: whole bytes are ORed
// in below the bits it holds, so at most a byte's worth short of 64.
inline constexpr uint32_t REFILL_BITS = 64 - 8;

inline uint64_t loadBigEndian(const uint8_t* bytes) {
    uint64_t word;
    std::memcpy(&word, bytes, sizeof word);
    if constexpr (std::endian::native == std::endian::little) {
        word = __builtin_bswap64(word);
    }
    return word;
}

// The bits from bit `bit` of `data` on, the first of them topmost: at least
// 64 - 7 of them are the input's. Reads LOAD_BYTES from byte `bit / 8`.
inline uint64_t bitsAt(const uint8_t* data, uint64_t bit) {
    return loadBigEndian(data + bit / 8) << (bit % 8);
}

// As bitsAt, with a marker bit set below the last of at least 64 - 8 of the
// input's bits, at bit `bit % 8` of the word. The bits shifted out of the
// window move the marker up, so `bit - bit % 8 + countr_zero(window)` is
// where the window's next bit lies, with no count kept per code taken.
inline uint64_t markedBitsAt(const uint8_t* data, uint64_t bit) {
    return (loadBigEndian(data + bit / 8) | 1) << (bit % 8);
}
// Valid bits of a marked window before its marker, at least.
inline constexpr uint32_t MARKED_BITS = 64 - 8;

// The bit a marked window loaded at a byte whose first bit is `base` stands at.
inline uint64_t markedPosition(uint64_t base, uint64_t window) {
    assert(window != 0);  // the marker is never shifted out
    return base + static_cast<uint64_t>(__builtin_ctzll(window));
}

// A bit window over the input, refilled the branchless way: the lookups
// after a refill need not wait for the load, only the last bits do.
struct BitWindow {
    uint64_t bits = 0;   // unread bits, the next one topmost
    uint32_t count = 0;  // how many bits of `bits` are valid
    size_t byte = 0;     // the first byte not yet in `bits`

    uint64_t position() const { return byte * 8 - count; }
    // Reads LOAD_BYTES from `byte`; leaves REFILL_BITS to 63 bits valid.
    void refill(const uint8_t* data) {
        static_assert(REFILL_BITS % 8 == 0 && REFILL_BITS + 8 == 64,
                      "count | REFILL_BITS adds the whole bytes loaded");
        bits |= loadBigEndian(data + byte) >> count;
        byte += (63 - count) >> 3;
        count |= REFILL_BITS;
        assert(count >= REFILL_BITS && count < 64);
    }
    void consume(uint32_t used) {
        bits <<= used;
        count -= used;
    }
};

// The index into the first level of the bits topmost in `window`, and the
// entry there, which those bits begin with.
inline uint64_t firstLevelIndex(uint64_t window, int32_t rootBits) {
    return window >> (64 - rootBits);
}
inline const DecodeEntry& firstLevel(const DecodeEntry* entries, uint64_t window,
                                     int32_t rootBits) {
    return entries[firstLevelIndex(window, rootBits)];
}

// The entry of the second-level table `sub` (a SUBTABLE entry) leads to, for
// the bits after the first level's index; `window` still holds that index
// topmost, and at least `rootBits + DecodeTable::MAX_SUB_BITS` valid bits.
inline const DecodeEntry& secondLevel(const DecodeEntry* entries, const DecodeEntry& sub,
                                      uint64_t window, int32_t rootBits) {
    return entries[sub.value() + ((window << rootBits) >> (64 - sub.subBits()))];
}

// Puts a SYMBOLS entry's bytes at `out` (Shape::STORE_BYTES are stored),
// moves past them and returns the bits the entry's codes take. Both are read
// from the table before the store: a store through a byte pointer may, for
// all the compiler knows, change the table, and it would read them again
// after it. Reading each field of an entry with a load of its own, rather
// than one load and shifts to take the fields out of the word, leaves a
// lookup two shifts (the index and the window): on AMD's Zen cores shifts
// run on two of the four integer pipes, and with four shifts a lookup the
// lanes' loop waited on them, while the load pipes had room.
template <class Shape>
uint32_t putEntry(uint8_t*& out, const DecodeEntry& entry) {
    const uint32_t count = entry.count;
    const uint32_t taken = entry.taken;
    Shape::store(out, entry);
    out += count;
    return taken;
}

// The index, as a value the compiler must take for a new one: a load from a
// table at it then addresses the table and the index itself. Left to share
// an entry's address among the loads of its fields, the compiler computes
// it first, an instruction more a lookup and a step more on its chain.
inline uint64_t unshared(uint64_t index) {
    __asm__("" : "+r"(index));
    return index;
}

// putEntry for the entry at `index`, whose `count` is read already, each
// field loaded at the index itself (unshared).
template <class Shape>
uint32_t putEntryAt(uint8_t*& out, const DecodeEntry* entries, uint64_t index, uint32_t count) {
    const uint32_t taken = entries[unshared(index)].taken;
    Shape::store(out, entries[unshared(index)]);
    out += count;
    return taken;
}

// Puts a leaf's symbol at `out`, a wide one as two bytes, low first.
inline void putLeaf(uint8_t*& out, uint32_t symbol, bool wide) {
    *out++ = static_cast<uint8_t>(symbol);
    if (wide) {
        *out++ = static_cast<uint8_t>(symbol >> 8);
    }
}

// Lookups of the first level a refill leaves bits for.
template <class Shape>
constexpr uint32_t lookupsPerRefill() {
    return REFILL_BITS / Shape::ROOT_BITS;
}

// The most bits a round of one chain takes: its lookups, of which only the
// last may reach the second level.
template <class Shape>
constexpr uint64_t roundBits() {
    return (lookupsPerRefill<Shape>() - 1) * Shape::ROOT_BITS + Shape::LONG_CODE_BITS;
}

// Output room for one round: every lookup of a round, and one more for a
// second-level entry, may output a full packed entry, and the last of them
// stores a whole word.
template <class Shape>
constexpr size_t roundBytes() {
    return Shape::PACKED_BYTES * (lookupsPerRefill<Shape>() + 1) +
           (Shape::STORE_BYTES - Shape::PACKED_BYTES);
}

}  // namespace quorle::detail

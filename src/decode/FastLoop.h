// The fast loop of one chain of lookups, shared by the table decoder's true
// path and the chunk decoder. It runs only while a whole round fits before
// the output limit and the input's last load, so it checks no bound between
// the lookups of a round; everything it does not take (a code longer than
// the first level whose bits are not at hand, a code past the second level,
// the end-of-data code, a missing node) is left for the caller to decode an
// entry at a time.
//
// The bit buffer is refilled the branchless way: whole bytes are ORed in
// below the bits it still holds, so the lookups after a refill need not wait
// for the load, only the last bits do.
#pragma once

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "decode/BitLoad.h"
#include "decode/DecodeTable.h"

namespace quorle::detail {

// Decodes from bit `cursor` of `data`, storing at `out`, and advances both
// past what it took. No load starts at or past `stopByte`. Before each round,
// `beforeRound(bit, out)` is asked whether to take it, with the round's first
// bit and output position.
template <class Shape, typename BeforeRound>
void runFastLoop(const DecodeEntry* entries, const uint8_t* data, size_t stopByte, uint64_t& cursor,
                 uint8_t*& out, const uint8_t* outLimit, BeforeRound&& beforeRound) {
    constexpr int32_t ROOT_BITS = Shape::ROOT_BITS;
    constexpr uint32_t LOOKUPS = REFILL_BITS / ROOT_BITS;  // lookups per refill
    constexpr size_t ROUND_BYTES = roundBytes<Shape>();
    constexpr uint32_t LONG_CODE_BITS = ROOT_BITS + DecodeTable::MAX_SUB_BITS;
    if (stopByte < LOAD_BYTES || cursor / 8 > stopByte - LOAD_BYTES) {
        return;
    }
    const size_t lastLoad = stopByte - LOAD_BYTES;  // the last byte a load may start at
    size_t byte = cursor / 8;                       // the first byte not yet in `bits`
    uint64_t bits = 0;                              // unread bits, the next one topmost
    uint32_t count = 0;                             // how many bits of `bits` are valid
    uint8_t* next = out;                            // the next output byte

    auto refill = [&] {
        bits |= loadBigEndian(data + byte) >> count;
        byte += (63 - count) >> 3;
        count |= REFILL_BITS;
        assert(count >= REFILL_BITS && count < 64);
    };
    auto consume = [&](uint32_t used) {
        bits <<= used;
        count -= used;
    };
    refill();
    consume(static_cast<uint32_t>(cursor % 8));

    while (byte <= lastLoad && static_cast<size_t>(outLimit - next) >= ROUND_BYTES &&
           beforeRound(byte * 8 - count, next)) {
        refill();
        // The entry is stored from the table itself: a copy of it, stored
        // and read back at another width, would stall each lookup.
        const DecodeEntry* entry = nullptr;
        uint32_t lookup = 0;
        for (; lookup < LOOKUPS; ++lookup) {
            entry = &entries[bits >> (64 - ROOT_BITS)];
            if (!entry->symbols()) {
                break;
            }
            Shape::store(next, *entry);
            next += entry->count();
            consume(entry->length);
        }
        if (lookup == LOOKUPS) {
            continue;
        }
        // A code longer than the first level: the second level takes it here
        // when its bits are at hand, everything else leaves the loop.
        if (entry->kind() != EntryKind::SUBTABLE) {
            break;
        }
        if (count < LONG_CODE_BITS) {
            if (byte > lastLoad) {
                break;
            }
            refill();
        }
        const DecodeEntry* sub =
            &entries[entry->value() + ((bits << ROOT_BITS) >> (64 - entry->subBits()))];
        if (!sub->symbols()) {
            break;
        }
        Shape::store(next, *sub);
        next += sub->count();
        consume(ROOT_BITS + sub->length);
    }
    cursor = byte * 8 - count;
    out = next;
}

}  // namespace quorle::detail

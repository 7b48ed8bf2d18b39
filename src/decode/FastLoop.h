// The fast loop of one chain of lookups, shared by the table decoder's true
// path and the chunk decoder. It runs only while a whole round fits before
// the output limit and the input's last load, so it checks no bound between
// the lookups of a round; everything it does not take (a code longer than
// the first level whose bits are not at hand, a code past the second level,
// the end-of-data code, a missing node) is left for the caller to decode an
// entry at a time.
#pragma once

#include <cstddef>
#include <cstdint>

#include "decode/DecodeTable.h"
#include "decode/LookupKernel.h"

namespace quorle::detail {

// Decodes from bit `cursor` of `data`, storing at `out`, and advances both
// past what it took. No load reads a byte at or past `stopByte`. Before each
// round, `beforeRound(bit, out)` is asked whether to take it, with the
// round's first bit and output position.
template <class Shape, typename BeforeRound>
void runFastLoop(const DecodeEntry* entries, const uint8_t* data, size_t stopByte, uint64_t& cursor,
                 uint8_t*& out, const uint8_t* outLimit, BeforeRound&& beforeRound) {
    constexpr int32_t ROOT_BITS = Shape::ROOT_BITS;
    constexpr uint32_t LOOKUPS = lookupsPerRefill<Shape>();
    constexpr size_t ROUND_BYTES = roundBytes<Shape>();
    // A refill leaves bits for every lookup of a round, and for a long code.
    static_assert(LOOKUPS * ROOT_BITS <= REFILL_BITS && Shape::LONG_CODE_BITS <= REFILL_BITS);
    if (stopByte < LOAD_BYTES || cursor / 8 > stopByte - LOAD_BYTES) {
        return;
    }
    const size_t lastLoad = stopByte - LOAD_BYTES;  // the last byte a load may start at
    BitWindow window{0, 0, static_cast<size_t>(cursor / 8)};
    uint8_t* next = out;  // the next output byte

    window.refill(data);
    window.consume(static_cast<uint32_t>(cursor % 8));

    while (window.byte <= lastLoad && static_cast<size_t>(outLimit - next) >= ROUND_BYTES &&
           beforeRound(window.position(), next)) {
        window.refill(data);
        // The entry is stored from the table itself: a copy of it, stored
        // and read back at another width, would stall each lookup.
        uint64_t index = 0;
        uint32_t lookup = 0;
        for (; lookup < LOOKUPS; ++lookup) {
            index = firstLevelIndex(window.bits, ROOT_BITS);
            const uint32_t count = entries[index].count;
            if (count == 0) {
                break;
            }
            window.consume(putEntryAt<Shape>(next, entries, index, count));
        }
        if (lookup == LOOKUPS) {
            continue;
        }
        const DecodeEntry* const entry = &entries[unshared(index)];
        // A code longer than the first level: the second level takes it here
        // when its bits are at hand, everything else leaves the loop.
        if (entry->kind() != EntryKind::SUBTABLE) {
            break;
        }
        if (window.count < Shape::LONG_CODE_BITS) {
            if (window.byte > lastLoad) {
                break;
            }
            window.refill(data);
        }
        const DecodeEntry* sub = &secondLevel(entries, *entry, window.bits, ROOT_BITS);
        if (!sub->holdsSymbols()) {
            break;
        }
        window.consume(ROOT_BITS + putEntry<Shape>(next, *sub));
    }
    cursor = window.position();
    out = next;
}

}  // namespace quorle::detail

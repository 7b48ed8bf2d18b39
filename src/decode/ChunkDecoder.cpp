// The chain's fast loop is the single-lane loop of TableDecoder.cpp: a
// branchless refill, then several lookups with no bound checked between
// them, while a whole round fits before the target, the output limit and the
// input's last load. Everything else goes an entry at a time through `step`.
#include "decode/ChunkDecoder.h"

#include <cassert>
#include <cstring>

#include "decode/BitLoad.h"

namespace quorle::detail {

namespace {

// End-of-data codes a speculative chain passes before it stops.
constexpr size_t MAX_ENDS = 256;
// Rounds between two checkpoints.
constexpr uint32_t CHECKPOINT_ROUNDS = 16;

enum class Step { TAKEN, STOP };

template <int32_t ROOT_BITS>
class ChainKernel {
  public:
    static constexpr uint32_t LOOKUPS = REFILL_BITS / ROOT_BITS;
    static constexpr uint64_t ROUND_BITS = LOOKUPS * ROOT_BITS + DecodeTable::MAX_SUB_BITS;
    static constexpr size_t ROUND_BYTES = roundBytes<ROOT_BITS>();

    ChainKernel(const DecodeTable& table, const uint8_t* data, size_t end, Chain& chain,
                uint64_t target, ChainRecord* record)
        : entries(table.entries()),
          data(data),
          end(end),
          chain(chain),
          target(target),
          record(record) {}

    ChainStop run() {
        if (record != nullptr) {
            while (record->marks.size() < record->markCapacity) {
                if (chain.bit >= target) {
                    return ChainStop::TARGET;
                }
                record->marks.push_back({chain.bit, offset(chain.out)});
                if (step() == Step::STOP) {
                    return why;
                }
            }
        }
        for (;;) {
            fastLoop();
            if (chain.bit >= target) {
                return ChainStop::TARGET;
            }
            if (step() == Step::STOP) {
                return why;
            }
        }
    }

  private:
    size_t offset(const uint8_t* at) const { return static_cast<size_t>(at - record->outBegin); }

    // One entry at `chain.bit`.
    Step step() {
        if (chain.bit / 8 + LOAD_BYTES > end) {
            return stop(ChainStop::EDGE);
        }
        if (chain.outLimit - chain.out < DecodeTable::MAX_PACKED_BYTES) {
            return stop(ChainStop::ROOM);
        }
        const uint64_t window = loadBigEndian(data + chain.bit / 8) << (chain.bit % 8);
        DecodeEntry entry = entries[window >> (64 - ROOT_BITS)];
        uint32_t used = 0;
        if (entry.kind == EntryKind::SUBTABLE) {
            used = ROOT_BITS;
            entry = entries[entry.value + ((window << ROOT_BITS) >> (64 - entry.subBits))];
        }
        switch (entry.kind) {
            case EntryKind::SYMBOLS:
                std::memcpy(chain.out, &entry.value, DecodeTable::MAX_PACKED_BYTES);
                chain.out += entry.count;
                chain.bit += used + entry.length;
                return Step::TAKEN;
            case EntryKind::END:
                if (record != nullptr && record->ends.size() < MAX_ENDS) {
                    record->ends.push_back({chain.bit, offset(chain.out)});
                    chain.bit += used + entry.length;
                    return Step::TAKEN;
                }
                return stop(ChainStop::UNUSUAL);
            default:
                return stop(ChainStop::UNUSUAL);
        }
    }
    Step stop(ChainStop reason) {
        why = reason;
        return Step::STOP;
    }

    void fastLoop() {
        constexpr uint32_t LONG_CODE_BITS = ROOT_BITS + DecodeTable::MAX_SUB_BITS;
        if (end < LOAD_BYTES || chain.bit / 8 > end - LOAD_BYTES) {
            return;
        }
        const size_t lastLoad = end - LOAD_BYTES;
        size_t byte = chain.bit / 8;
        uint64_t bits = 0;
        uint32_t count = 0;
        uint8_t* next = chain.out;
        uint8_t* const outLimit = chain.outLimit;
        uint32_t rounds = 0;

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
        consume(static_cast<uint32_t>(chain.bit % 8));

        while (byte <= lastLoad && static_cast<size_t>(outLimit - next) >= ROUND_BYTES &&
               byte * 8 - count + ROUND_BITS <= target) {
            if (record != nullptr && ++rounds % CHECKPOINT_ROUNDS == 0) {
                record->checkpoints.push_back({byte * 8 - count, offset(next)});
            }
            refill();
            DecodeEntry entry{};
            uint32_t lookup = 0;
            for (; lookup < LOOKUPS; ++lookup) {
                entry = entries[bits >> (64 - ROOT_BITS)];
                if (entry.kind != EntryKind::SYMBOLS) {
                    break;
                }
                std::memcpy(next, &entry.value, DecodeTable::MAX_PACKED_BYTES);
                next += entry.count;
                consume(entry.length);
            }
            if (lookup == LOOKUPS) {
                continue;
            }
            if (entry.kind != EntryKind::SUBTABLE) {
                break;
            }
            if (count < LONG_CODE_BITS) {
                if (byte > lastLoad) {
                    break;
                }
                refill();
            }
            const DecodeEntry sub =
                entries[entry.value + ((bits << ROOT_BITS) >> (64 - entry.subBits))];
            if (sub.kind != EntryKind::SYMBOLS) {
                break;
            }
            std::memcpy(next, &sub.value, DecodeTable::MAX_PACKED_BYTES);
            next += sub.count;
            consume(ROOT_BITS + sub.length);
        }
        chain.bit = byte * 8 - count;
        chain.out = next;
    }

    const DecodeEntry* entries;
    const uint8_t* data;
    size_t end;
    Chain& chain;
    uint64_t target;
    ChainRecord* record;
    ChainStop why = ChainStop::TARGET;
};

template <int32_t ROOT_BITS>
ChainStop runWith(const DecodeTable& table, const uint8_t* data, size_t end, Chain& chain,
                  uint64_t target, ChainRecord* record) {
    return ChainKernel<ROOT_BITS>(table, data, end, chain, target, record).run();
}

}  // namespace

ChainStop decodeChain(const DecodeTable& table, const uint8_t* data, size_t end, Chain& chain,
                      uint64_t target, ChainRecord* record) {
    switch (table.rootBits()) {
        case 9:
            return runWith<9>(table, data, end, chain, target, record);
        case 10:
            return runWith<10>(table, data, end, chain, target, record);
        case 11:
            return runWith<11>(table, data, end, chain, target, record);
        case 12:
            return runWith<12>(table, data, end, chain, target, record);
        default:
            return runWith<13>(table, data, end, chain, target, record);
    }
}

}  // namespace quorle::detail

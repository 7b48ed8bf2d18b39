// A chain runs the fast loop of FastLoop.h, the same as the table decoder's
// true path, while a whole round fits before its target; everything else
// goes an entry at a time through `step`.
#include "decode/ChainDecoder.h"

#include <cstring>

#include "decode/ByteMap.h"
#include "decode/FastLoop.h"
#include "decode/LookupKernel.h"

namespace quorle::detail {

namespace {

enum class Step { TAKEN, STOP };

template <class Shape>
class ChainKernel {
  public:
    static constexpr int32_t ROOT_BITS = Shape::ROOT_BITS;

    ChainKernel(const DecodeTable& table, const uint8_t* data, size_t end, Chain& chain,
                uint64_t target, ChainRecord* record)
        : table(table),
          entries(table.entries()),
          nodes(table.nodes()),
          wide(table.wideSymbols()),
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
        if (static_cast<size_t>(chain.outLimit - chain.out) < Shape::STORE_BYTES) {
            return stop(ChainStop::ROOM);
        }
        // A load holds a code through both levels, from any bit of its first byte.
        static_assert(7 + Shape::LONG_CODE_BITS <= 64);
        const uint64_t window = bitsAt(data, chain.bit);
        DecodeEntry entry = firstLevel(entries, window, ROOT_BITS);
        uint32_t used = 0;
        if (entry.kind() == EntryKind::SUBTABLE) {
            used = ROOT_BITS;
            entry = secondLevel(entries, entry, window, ROOT_BITS);
        }
        switch (entry.kind()) {
            case EntryKind::SYMBOLS:
                chain.bit += used + putEntry<Shape>(chain.out, entry);
                return Step::TAKEN;
            case EntryKind::END:
                return passEnd(chain.bit + used + entry.length());
            case EntryKind::NODE:
                return walk(entry.value(), chain.bit + used + entry.length());
            default:
                return stop(ChainStop::UNUSUAL);
        }
    }

    // An end-of-data code ending before bit `after`: a speculative chain
    // notes it and goes on, the true path stops at it.
    Step passEnd(uint64_t after) {
        if (record != nullptr && record->ends.size() < MAX_ENDS) {
            record->ends.push_back({chain.bit, offset(chain.out)});
            chain.bit = after;
            return Step::TAKEN;
        }
        return stop(ChainStop::UNUSUAL);
    }

    // The rest of a code longer than both tables, bit by bit from `node` at
    // bit `at`, on the flat nodes: rare, but a body may have many such codes,
    // and the chain should not stop at each.
    Step walk(uint32_t node, uint64_t at) {
        const NodeWalk walked = walkNodes(nodes, data, end, node, at);
        switch (walked.link.kind()) {
            case LinkKind::LEAF:
                putLeaf(chain.out, walked.link.value(), wide);
                chain.bit = walked.after;
                return Step::TAKEN;
            case LinkKind::END:
                return passEnd(walked.after);
            case LinkKind::MISSING:
                return stop(ChainStop::UNUSUAL);
            case LinkKind::BRANCH:
                break;
        }
        return stop(ChainStop::EDGE);
    }
    Step stop(ChainStop reason) {
        why = reason;
        return Step::STOP;
    }

    // Rounds are taken while a whole one ends before the target; every
    // CHECKPOINT_ROUNDS-th is recorded first.
    void fastLoop() {
        if (const ByteMap* map = table.byteMap()) {
            return runByteMapInChain(*map, table, data, end, chain.bit, chain.out, chain.outLimit,
                                     target, record);
        }
        uint32_t rounds = 0;
        runFastLoop<Shape>(entries, data, end, chain.bit, chain.out, chain.outLimit,
                           [&](uint64_t bit, const uint8_t* next) {
                               if (bit + roundBits<Shape>() > target) {
                                   return false;
                               }
                               if (record != nullptr && ++rounds % CHECKPOINT_ROUNDS == 0) {
                                   record->checkpoints.push_back({bit, offset(next)});
                               }
                               return true;
                           });
    }

    const DecodeTable& table;
    const DecodeEntry* entries;
    const FlatNode* nodes;
    bool wide;  // whether a leaf gives two bytes
    const uint8_t* data;
    size_t end;
    Chain& chain;
    uint64_t target;
    ChainRecord* record;
    ChainStop why = ChainStop::TARGET;
};

template <class Shape>
ChainStop runWith(const DecodeTable& table, const uint8_t* data, size_t end, Chain& chain,
                  uint64_t target, ChainRecord* record) {
    return ChainKernel<Shape>(table, data, end, chain, target, record).run();
}

}  // namespace

ChainStop decodeChain(const DecodeTable& table, const uint8_t* data, size_t end, Chain& chain,
                      uint64_t target, ChainRecord* record) {
    return withTableShape(table, [&](auto shape) {
        return runWith<decltype(shape)>(table, data, end, chain, target, record);
    });
}

}  // namespace quorle::detail

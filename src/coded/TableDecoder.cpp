// The body decoder's two loops. The fast loop runs only while at least eight
// unread bytes lie in the input block and the output buffer has room for a
// full round: it loads 64 bits at once, byte-swapped so that the next bit is
// the most significant, and takes several table entries from them with no
// bounds check between lookups. Everything else (the end-of-data code, a missing
// node, codes longer than the tables, the last bytes of the input) goes one
// code at a time through `decodeOne`, which takes bits from the block one by
// one when fewer than eight bytes remain. That is what keeps the output exact
// when the input runs out: a code is only ever taken from bits that exist.
#include "coded/TableDecoder.h"

#include <bit>
#include <cassert>
#include <cstring>
#include <memory>
#include <new>

#include "coded/DecodeError.h"
#include "coded/DecodeStream.h"

namespace {

// Unread bytes needed for a fast round: a full 64-bit load.
constexpr size_t LOAD_BYTES = 8;
// Valid bits in the bit buffer after a refill, at least.
constexpr uint32_t REFILL_BITS = 56;

// Output room for one fast round: every lookup of a round, and one more for
// a second-level entry, may store a full packed entry.
template <int32_t ROOT_BITS>
constexpr size_t roundBytes() {
    return DecodeTable::MAX_PACKED_BYTES * (REFILL_BITS / ROOT_BITS + 1);
}

uint64_t loadBigEndian(const uint8_t* bytes) {
    uint64_t word;
    std::memcpy(&word, bytes, sizeof word);
    if constexpr (std::endian::native == std::endian::little) {
        word = __builtin_bswap64(word);
    }
    return word;
}

class TableDecoder {
  public:
    TableDecoder(const DecodeTable& table, BitInputFile& input, OutputBuffer& output)
        : table(table), input(input), output(output) {
        takeInput();
        takeOutput();
    }
    // Hands the position back on every way out, an error included, so that
    // the output keeps every symbol decoded before it.
    ~TableDecoder() {
        input.seekBits(cursor);
        output.commit(out);
    }
    TableDecoder(const TableDecoder&) = delete;
    TableDecoder& operator=(const TableDecoder&) = delete;

    void run() {
        switch (table.rootBits()) {
            case 9:
                return runWith<9>();
            case 10:
                return runWith<10>();
            case 11:
                return runWith<11>();
            case 12:
                return runWith<12>();
            default:
                return runWith<13>();
        }
    }

  private:
    template <int32_t ROOT_BITS>
    void runWith() {
        static_assert(ROOT_BITS >= DecodeTable::MIN_ROOT_BITS &&
                      ROOT_BITS <= DecodeTable::MAX_ROOT_BITS);
        do {
            makeRoom(roundBytes<ROOT_BITS>());
            fastLoop<ROOT_BITS>();
        } while (!decodeOne());
    }

    template <int32_t ROOT_BITS>
    void fastLoop();
    bool decodeOne();
    bool walkFrom(uint32_t node);
    int32_t nextBit();
    void put(const DecodeEntry& entry);

    void takeInput() {
        data = input.blockData();
        end = input.blockEnd();
        cursor = input.bitCursor();
    }
    void takeOutput() {
        out = output.cursor();
        outLimit = output.limit();
    }
    void makeRoom(size_t count) {
        if (static_cast<size_t>(outLimit - out) < count) {
            output.commit(out);
            output.reserve(count);
            takeOutput();
        }
    }
    // Whether a 64-bit load at the cursor reads input bytes only.
    bool canLoad() const { return cursor / 8 + LOAD_BYTES <= end; }
    uint64_t load() const { return loadBigEndian(data + cursor / 8) << (cursor % 8); }

    const DecodeTable& table;
    BitInputFile& input;
    OutputBuffer& output;
    const uint8_t* data = nullptr;  // the input block
    size_t end = 0;                 // bytes of input in the block
    uint64_t cursor = 0;            // the next unread bit, counted from the block's start
    uint8_t* out = nullptr;         // where the next output byte goes
    uint8_t* outLimit = nullptr;    // end of the output room
};

// The bit buffer is refilled the branchless way: whole bytes are ORed in
// below the bits it still holds, so the lookups after a refill need not wait
// for the load, only the last bits do.
template <int32_t ROOT_BITS>
void TableDecoder::fastLoop() {
    constexpr uint32_t LOOKUPS = REFILL_BITS / ROOT_BITS;  // lookups per refill
    constexpr size_t ROUND_BYTES = roundBytes<ROOT_BITS>();
    constexpr uint32_t LONG_CODE_BITS = ROOT_BITS + DecodeTable::MAX_SUB_BITS;
    if (end < LOAD_BYTES || cursor / 8 > end - LOAD_BYTES) {
        return;
    }
    const DecodeEntry* const entries = table.entries();
    const size_t lastLoad = end - LOAD_BYTES;  // the last byte a load may start at
    size_t byte = cursor / 8;                  // the first byte not yet in `bits`
    uint64_t bits = 0;                         // unread bits, the next one topmost
    uint32_t count = 0;                        // how many bits of `bits` are valid
    uint8_t* next = out;                       // the next output byte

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

    while (byte <= lastLoad && static_cast<size_t>(outLimit - next) >= ROUND_BYTES) {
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
        // A code longer than the first level: the second level takes it here
        // when its bits are at hand, everything else leaves the loop.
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
    cursor = byte * 8 - count;
    out = next;
}

// Decodes one table entry, or one code bit by bit near the end of the
// input; true once the end-of-data code has been taken.
bool TableDecoder::decodeOne() {
    makeRoom(DecodeTable::MAX_PACKED_BYTES);
    if (!canLoad()) {
        return walkFrom(0);
    }
    const uint64_t window = load();
    const int32_t rootBits = table.rootBits();
    DecodeEntry entry = table.entries()[window >> (64 - rootBits)];
    if (entry.kind == EntryKind::SUBTABLE) {
        cursor += static_cast<uint64_t>(rootBits);
        entry = table.entries()[entry.value + ((window << rootBits) >> (64 - entry.subBits))];
    }
    cursor += entry.length;
    switch (entry.kind) {
        case EntryKind::SYMBOLS:
            put(entry);
            return false;
        case EntryKind::END:
            return true;
        case EntryKind::MISSING:
            throw DecodeError{NO_SUCH_CODE};
        case EntryKind::NODE:
            return walkFrom(entry.value);
        case EntryKind::SUBTABLE:
            break;
    }
    assert(false && "a second-level entry is never a subtable");
    return false;
}

// The tree walk on the flat nodes, for the rest of a code from `node` on.
bool TableDecoder::walkFrom(uint32_t node) {
    const FlatNode* const nodes = table.nodes();
    for (;;) {
        const NodeLink link = nodes[node].child[nextBit()];
        switch (link.kind()) {
            case LinkKind::BRANCH:
                node = link.value();
                break;
            case LinkKind::LEAF:
                *out++ = static_cast<uint8_t>(link.value());
                if (table.wideSymbols()) {
                    *out++ = static_cast<uint8_t>(link.value() >> 8);
                }
                return false;
            case LinkKind::END:
                return true;
            case LinkKind::MISSING:
                throw DecodeError{NO_SUCH_CODE};
        }
    }
}

// One bit, asking the input for more only when the block is used up, the way
// the tree walk does: a source is never read ahead of need.
int32_t TableDecoder::nextBit() {
    if (cursor == end * 8) {
        input.seekBits(cursor);
        const bool more = input.fetch();
        takeInput();
        if (!more) {
            throw DecodeError{INPUT_EXHAUSTED};
        }
    }
    const int32_t bit = (data[cursor / 8] >> (7 - cursor % 8)) & 1;
    ++cursor;
    return bit;
}

void TableDecoder::put(const DecodeEntry& entry) {
    std::memcpy(out, &entry.value, DecodeTable::MAX_PACKED_BYTES);
    out += entry.count;
}

}  // namespace

void decodeBody(const DecodeTable& table, BitInputFile& input, OutputBuffer& output) {
    TableDecoder(table, input, output).run();
}

void decodeByTable(BitInputFile& input, const CodeNode* root, const CodedHeader& header,
                   OutputBuffer& output) {
    // A tree without a root branch has no table; the walk handles it.
    if (root == nullptr || root->isLeaf()) {
        decodeByTreeWalk(input, root, header, output);
        return;
    }
    const bool wide = header.flags & WIDE_SYMBOLS;
    std::unique_ptr<DecodeTable> table;
    try {
        table = std::make_unique<DecodeTable>(*root, wide, DecodeTable::defaultRootBits(wide));
    } catch (const std::bad_alloc&) {
        // The tables are only a faster way to the same bytes; the walk needs
        // no memory beyond the tree's.
        decodeByTreeWalk(input, root, header, output);
        return;
    }
    decodeBody(*table, input, output);
    if (header.trailingByte != -1) {
        output.put(static_cast<uint8_t>(header.trailingByte));
    }
}

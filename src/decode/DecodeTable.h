// The code tree turned into lookup tables, so that a decoder takes a whole
// code, or several, per lookup instead of one bit per step.
//
// The first-level table is indexed by the next `rootBits()` bits of the body;
// its entry tells what those bits begin with:
//   SYMBOLS   one or more whole codes inside the index bits, their output bytes
//             packed (at most DecodeEntry::MAX_PACKED_BYTES); the end-of-data
//             code is never packed behind another;
//   END       the end-of-data code;
//   MISSING   a step to a node the tree lacks (a node that could not be
//             allocated), `length` bits in;
//   SUBTABLE  a code longer than the index: the `subBits` bits after the index
//             address a second-level table that starts at entry `value`.
// A second-level entry stands for one code, of the kinds above, or for
//   NODE      a code longer than both tables: after `length` bits, walk the
//             flat node array bit by bit from node `value`.
// The flat node array holds the whole tree, so codes of any length decode.
#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <vector>

#include "decode/ByteMap.h"
#include "format/LeafList.h"
#include "tree/CodeNode.h"

namespace quorle::detail {

enum class EntryKind : uint8_t { SYMBOLS, END, MISSING, SUBTABLE, NODE };

// Eight bytes, the output bytes first: a lookup of plain codes stores the
// entry's first bytes as output in one unaligned store and moves on by `count`
// bytes, so the bytes stored after the packed ones are overwritten by the next.
// The count is 0 for every other kind of entry: it alone tells plain codes.
struct DecodeEntry {
    static constexpr uint32_t MAX_PACKED_BYTES = 6;
    // Indices of the bytes that hold an entry's fields when it is not plain codes.
    static constexpr uint32_t VALUE_BYTES = 3, LENGTH_AT = 3, SUB_BITS_AT = 4, KIND_AT = 5;

    // SYMBOLS: the output bytes in memory order; else the entry's index
    // (VALUE_BYTES, low first), the bits it takes, `subBits` and the kind.
    std::array<uint8_t, MAX_PACKED_BYTES> bytes;
    uint8_t taken;  // SYMBOLS: bits taken by the entry's codes (below 64); else 0
    uint8_t count;  // SYMBOLS: how many of `bytes` are output (at least 1); else 0

    bool holdsSymbols() const { return count != 0; }
    EntryKind kind() const {
        return holdsSymbols() ? EntryKind::SYMBOLS : static_cast<EntryKind>(bytes[KIND_AT]);
    }
    // Bits taken by the entry's codes, or by the index for SUBTABLE.
    uint32_t length() const { return holdsSymbols() ? taken : bytes[LENGTH_AT]; }
    // One load of the value bytes and the byte after them, which the mask drops.
    uint32_t value() const {
        uint32_t word;
        std::memcpy(&word, bytes.data(), sizeof word);
        if constexpr (std::endian::native == std::endian::big) {
            word = __builtin_bswap32(word);
        }
        return word & ((1u << (8 * VALUE_BYTES)) - 1);
    }
    uint32_t subBits() const { return bytes[SUB_BITS_AT]; }
};
static_assert(sizeof(DecodeEntry) == 8 && std::is_trivially_copyable_v<DecodeEntry>);

enum class LinkKind : uint32_t { BRANCH, LEAF, END, MISSING };

// A child in the flat node array: a branch (by index), a leaf (by symbol), the
// end-of-data leaf, or no node at all.
struct NodeLink {
    static NodeLink make(LinkKind kind, uint32_t value) {
        return {(value << 2) | static_cast<uint32_t>(kind)};
    }
    LinkKind kind() const { return static_cast<LinkKind>(bits & 3); }
    uint32_t value() const { return bits >> 2; }

    uint32_t bits;
};

struct FlatNode {
    NodeLink child[2];  // for bit 0 and bit 1
};

// Where the rest of a code longer than both tables ends: from `node`, bit by
// bit from bit `at` of `data` (`end` bytes), at the first link that is not a
// branch, `after` being the bit past it; `link` stays a branch when the
// bytes ran out first.
struct NodeWalk {
    NodeLink link;
    uint64_t after;
};
inline NodeWalk walkNodes(const FlatNode* nodes, const uint8_t* data, size_t end, uint32_t node,
                          uint64_t at) {
    for (; at / 8 < end; ++at) {
        const NodeLink link = nodes[node].child[(data[at / 8] >> (7 - at % 8)) & 1];
        if (link.kind() != LinkKind::BRANCH) {
            return {link, at + 1};
        }
        node = link.value();
    }
    return {NodeLink::make(LinkKind::BRANCH, node), at};
}

class DecodeTable {
  public:
    static constexpr int32_t MAX_SUB_BITS = 10;

    // The first-level widths the decoding loops are compiled for: the
    // narrowest, for a short body, whose table costs more to build than its
    // lookups save; 8-bit codes mostly fit in 11 bits; 16-bit symbols have
    // longer codes and gain from a wider first level. These measured fastest.
    static constexpr int32_t SHORT_BODY_ROOT_BITS = 9;
    static constexpr int32_t NARROW_ROOT_BITS = 11;
    static constexpr int32_t WIDE_ROOT_BITS = 12;
    static constexpr std::array<int32_t, 3> ROOT_WIDTHS = {SHORT_BODY_ROOT_BITS, NARROW_ROOT_BITS,
                                                           WIDE_ROOT_BITS};
    static constexpr int32_t MIN_ROOT_BITS = SHORT_BODY_ROOT_BITS;
    static constexpr int32_t MAX_ROOT_BITS = ROOT_WIDTHS.back();

    // An entry packs at most this many output bytes, unless a byte has a
    // one-bit code (a body of mostly that byte): then up to
    // DecodeEntry::MAX_PACKED_BYTES. Wider entries need wider stores, which
    // cost where entries are short.
    static constexpr uint32_t NARROW_PACKED_BYTES = 4;

    static int32_t defaultRootBits(bool wideSymbols) {
        return wideSymbols ? WIDE_ROOT_BITS : NARROW_ROOT_BITS;
    }
    // The same for a code known by its leaves: 8-bit codes that give more
    // than LONG_CODE_SPACE of the code space to codes longer than the narrow
    // first level (a text of many rare bytes) take the wide one, whose
    // lookups then reach the second level several times less often.
    static int32_t defaultRootBits(bool wideSymbols, const LeafList& leaves);
    static constexpr double LONG_CODE_SPACE = 1.0 / 128;
    // A body of fewer bytes than this gets the narrowest first level, with
    // one code an entry: packing several costs more than the lookups it saves.
    static constexpr uint64_t SHORT_BODY_BYTES = 4096;
    static bool isShortBody(uint64_t bodyBytes) { return bodyBytes < SHORT_BODY_BYTES; }

    // An empty table, to be built by build(); until then it has no entries.
    DecodeTable() = default;
    // `root` must be a branch. A wide symbol is output as two bytes, low first.
    // `rootBits` is taken as the nearest of ROOT_WIDTHS at or above it (the
    // widest, above them all). Without `packCodes`, a first-level entry holds
    // one code only, which is quicker to build.
    DecodeTable(const CodeNode& root, bool wideSymbols, int32_t rootBits, bool packCodes = true);

    // Builds the tables straight from a header's leaves, with no tree: the
    // entries from position 0 on are the leaves left to right, at the depths
    // their lengths give, exactly as buildTree takes them. Throws
    // DecodeError{NO_SUCH_CODE} where buildTree would. The storage of the
    // previous tables is kept for the new ones.
    void build(const LeafList& leaves, bool wideSymbols, int32_t rootBits, bool packCodes = true);

    int32_t rootBits() const { return indexBits; }
    bool wideSymbols() const { return wide; }
    const DecodeEntry* entries() const { return table.data(); }
    size_t entryCount() const { return table.size(); }
    const FlatNode* nodes() const { return flat.data(); }  // node 0 is the root
    // The greatest common divisor of the code lengths, the end-of-data code's
    // among them; 1 for a tree without leaves. Every code boundary of a body
    // lies this many bits, or a multiple, after its first bit.
    int32_t lengthDivisor() const { return std::max(divisor, 1); }
    // The most output bytes a first-level entry holds: NARROW_PACKED_BYTES
    // or DecodeEntry::MAX_PACKED_BYTES.
    uint32_t packedBytes() const { return packLimit; }
    // The byte map of a near-flat code, for tables with packed entries (of a
    // long body); null when there is none.
    const ByteMap* byteMap() const { return map.usable() ? &map : nullptr; }

  private:
    struct Step {
        NodeLink link;  // what the bits reached; a BRANCH when they ran out first
        int32_t depth;  // bits taken
    };

    static int32_t supportedWidth(int32_t rootBits);
    void flatten(const CodeNode& root);
    void flatten(const LeafList& leaves);
    void fill(bool packCodes);
    uint32_t packLimitFor() const;
    void measureSubtrees();
    Step walk(uint32_t node, uint32_t bits, int32_t width) const;
    template <class F>
    void forEachTopCode(F&& found);
    DecodeEntry headEntry(Step head);
    DecodeEntry rootEntry(uint32_t index);
    DecodeEntry subEntry(uint32_t node, uint32_t index, int32_t width) const;
    uint32_t addSubtable(uint32_t node, int32_t width);
    int32_t subtableBits(uint32_t node) const;
    uint32_t symbolSize() const { return wide ? 2 : 1; }
    DecodeEntry withSymbol(DecodeEntry entry, uint32_t symbol) const;

    bool wide = false;
    int32_t indexBits = NARROW_ROOT_BITS;
    int32_t divisor = 0;  // of the leaves' depths; 0 before the first leaf
    uint32_t packLimit = NARROW_PACKED_BYTES;
    std::vector<FlatNode> flat;
    std::vector<int32_t> height;     // per node: depth of its deepest leaf below it
    std::vector<int32_t> leafCount;  // per node: leaves (and missing nodes) below it
    std::vector<Step> first;         // per first-level index: the code it begins with
    std::vector<DecodeEntry> table;  // the first level, then every second-level table
    ByteMap map;
};

// What the decoding loops are compiled for: the first level's width, and the
// bytes a lookup stores, its entry's packed bytes rounded up to a word.
template <int32_t ROOT, uint32_t PACKED>
struct TableShape {
    static constexpr int32_t ROOT_BITS = ROOT;
    static constexpr uint32_t PACKED_BYTES = PACKED;
    static constexpr size_t STORE_BYTES = PACKED <= 4 ? 4 : 8;
    // The most bits a code taken through both levels spans.
    static constexpr uint32_t LONG_CODE_BITS = ROOT + DecodeTable::MAX_SUB_BITS;

    static void store(uint8_t* out, const DecodeEntry& entry) {
        std::memcpy(out, &entry, STORE_BYTES);
    }
};
// Any table's entries, stored whole; for the loops that take one entry at a time.
using AnyShape = TableShape<DecodeTable::MIN_ROOT_BITS, DecodeEntry::MAX_PACKED_BYTES>;

// Calls `f` with the table's first-level width as a compile-time constant
// (std::integral_constant).
template <class F>
decltype(auto) withRootBits(const DecodeTable& table, F&& f) {
    using W = DecodeTable;
    static_assert(W::ROOT_WIDTHS.size() == 3);
    switch (table.rootBits()) {
        case W::ROOT_WIDTHS[0]:
            return f(std::integral_constant<int32_t, W::ROOT_WIDTHS[0]>{});
        case W::ROOT_WIDTHS[1]:
            return f(std::integral_constant<int32_t, W::ROOT_WIDTHS[1]>{});
        default:
            return f(std::integral_constant<int32_t, W::ROOT_WIDTHS[2]>{});
    }
}

// Calls `f` with the table's TableShape: the one place a table picks the loops.
template <class F>
decltype(auto) withTableShape(const DecodeTable& table, F&& f) {
    return withRootBits(table, [&](auto rootBits) -> decltype(auto) {
        constexpr int32_t ROOT = decltype(rootBits)::value;
        if (table.packedBytes() > DecodeTable::NARROW_PACKED_BYTES) {
            return f(TableShape<ROOT, DecodeEntry::MAX_PACKED_BYTES>{});
        }
        return f(TableShape<ROOT, DecodeTable::NARROW_PACKED_BYTES>{});
    });
}

}  // namespace quorle::detail

#include "decode/DecodeTable.h"

#include <algorithm>
#include <bit>
#include <cassert>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <numeric>
#include <tuple>
#include <utility>

#include "format/DecodeError.h"
#include "tree/BuildTree.h"

namespace quorle::detail {

namespace {

DecodeEntry symbolsEntry(int32_t length) {
    return {{}, static_cast<uint8_t>(length), 0};
}

// Every index an entry holds, into the tables or the flat nodes, fits in its
// value bytes: the tables have at most a second-level table per first-level
// entry, and a tree at most a branch per leaf or missing node.
constexpr uint64_t VALUE_LIMIT = uint64_t{1} << (8 * DecodeEntry::VALUE_BYTES);
static_assert((uint64_t{1} << DecodeTable::MAX_ROOT_BITS) *
                  ((1u << DecodeTable::MAX_SUB_BITS) + 1) <
              VALUE_LIMIT);
static_assert(2 * uint64_t{WIDE_LEAF_CAPACITY} < VALUE_LIMIT);

DecodeEntry entryOf(EntryKind kind, int32_t length, uint32_t value = 0, int32_t subBits = 0) {
    assert(value < VALUE_LIMIT);
    DecodeEntry entry{{}, 0, 0};
    for (uint32_t at = 0; at < DecodeEntry::VALUE_BYTES; ++at) {
        entry.bytes[at] = static_cast<uint8_t>(value >> (8 * at));
    }
    entry.bytes[DecodeEntry::LENGTH_AT] = static_cast<uint8_t>(length);
    entry.bytes[DecodeEntry::SUB_BITS_AT] = static_cast<uint8_t>(subBits);
    entry.bytes[DecodeEntry::KIND_AT] = static_cast<uint8_t>(kind);
    return entry;
}

NodeLink leafLink(int32_t symbol) {
    if (symbol == END_SYMBOL) {
        return NodeLink::make(LinkKind::END, 0);
    }
    // Only the low 16 bits of a symbol are ever output.
    return NodeLink::make(LinkKind::LEAF, static_cast<uint32_t>(symbol) & 0xFFFF);
}

}  // namespace

int32_t DecodeTable::defaultRootBits(bool wideSymbols, const LeafList& leaves) {
    if (wideSymbols) {
        return defaultRootBits(true);
    }
    double longSpace = 0;
    for (const LeafEntry& leaf : leaves.entries) {
        if (leaf.length > NARROW_ROOT_BITS) {
            longSpace += std::ldexp(1.0, -leaf.length);
        }
    }
    return longSpace > LONG_CODE_SPACE ? WIDE_ROOT_BITS : NARROW_ROOT_BITS;
}

int32_t DecodeTable::supportedWidth(int32_t rootBits) {
    for (int32_t width : ROOT_WIDTHS) {
        if (rootBits <= width) {
            return width;
        }
    }
    return ROOT_WIDTHS.back();
}

DecodeTable::DecodeTable(const CodeNode& root, bool wideSymbols, int32_t rootBits, bool packCodes)
    : wide(wideSymbols), indexBits(supportedWidth(rootBits)) {
    flatten(root);
    fill(packCodes);
    // Only the tables' construction needs the subtree measures.
    std::vector<int32_t>().swap(height);
    std::vector<int32_t>().swap(leafCount);
    std::vector<Step>().swap(first);
}

void DecodeTable::build(const LeafList& leaves, bool wideSymbols, int32_t rootBits,
                        bool packCodes) {
    wide = wideSymbols;
    indexBits = supportedWidth(rootBits);
    flatten(leaves);
    fill(packCodes);
}

// Every first-level entry is written, so the table is only resized: storage
// kept from earlier tables is not cleared first.
void DecodeTable::fill(bool packCodes) {
    measureSubtrees();
    const uint32_t size = 1u << indexBits;
    table.resize(size);
    packLimit = NARROW_PACKED_BYTES;
    map.clear();
    if (!packCodes) {
        // One code an entry: each top-level code fills its run of entries at once.
        forEachTopCode([&](const Step& head, uint32_t from, uint32_t count) {
            const DecodeEntry entry = headEntry(head);
            std::fill_n(table.begin() + from, count, entry);
        });
        return;
    }
    first.resize(size);
    forEachTopCode([&](const Step& head, uint32_t from, uint32_t count) {
        std::fill_n(first.begin() + from, count, head);
    });
    packLimit = packLimitFor();
    for (uint32_t index = 0; index < size; ++index) {
        // The right side runs first: it may add second-level tables.
        table[index] = rootEntry(index);
    }
    map.build(flat.data(), wide);
}

// Six bytes an entry only where one byte has a code of one bit, which a code
// built by frequency gives only to a byte that makes up a third of the body or
// more: only then do runs of short codes fill four bytes often enough to pay
// for the wider stores, which cost where entries are short.
uint32_t DecodeTable::packLimitFor() const {
    const FlatNode& root = flat[0];
    const bool oneBitLeaf =
        root.child[0].kind() == LinkKind::LEAF || root.child[1].kind() == LinkKind::LEAF;
    return !wide && oneBitLeaf ? DecodeEntry::MAX_PACKED_BYTES : NARROW_PACKED_BYTES;
}

// Numbers the branches in the order they are found, so that every branch
// comes before its children; a worklist, since a tree can be 65535 levels deep.
void DecodeTable::flatten(const CodeNode& root) {
    std::vector<std::tuple<const CodeNode*, uint32_t, int32_t>> pending{{&root, 0, 0}};
    flat.assign(1, {});
    divisor = 0;
    while (!pending.empty()) {
        auto [node, index, depth] = pending.back();
        pending.pop_back();
        for (int32_t bit = 0; bit < 2; ++bit) {
            const CodeNode* child = node->child(bit);
            NodeLink link{};
            if (child == nullptr) {
                link = NodeLink::make(LinkKind::MISSING, 0);
            } else if (child->isLeaf()) {
                link = leafLink(child->symbol());
                divisor = std::gcd(divisor, depth + 1);
            } else {
                const auto childIndex = static_cast<uint32_t>(flat.size());
                link = NodeLink::make(LinkKind::BRANCH, childIndex);
                flat.push_back({});
                pending.emplace_back(child, childIndex, depth + 1);
            }
            flat[index].child[bit] = link;
        }
    }
}

// The rebuild of buildTree, into the flat array: each child slot, zero side
// first, takes the next entry as its leaf when the entry's length is the
// slot's depth, or becomes a branch when it is longer; a shorter length (a
// zero, an unfilled slot) or the end of the list can never be matched. A
// branch is numbered when it is made, so it comes before its children.
void DecodeTable::flatten(const LeafList& leaves) {
    struct Open {
        uint32_t node;  // the branch whose children are being made
        int32_t depth;  // its depth
        int32_t bit;    // the child made next: 0, 1, or 2 once both are made
    };
    std::vector<Open> open{{0, 0, 0}};
    flat.assign(1, {});
    divisor = 0;
    int32_t index = 0;
    OpenSlots slots(leaves, index);
    while (!open.empty()) {
        Open& at = open.back();
        if (at.bit == 2) {
            open.pop_back();
            continue;
        }
        const int32_t depth = at.depth + 1;
        if (index >= leaves.capacity() || leaves[index].length < depth) {
            throw DecodeError{NO_SUCH_CODE};
        }
        const uint32_t node = at.node;
        const int32_t bit = at.bit++;
        if (leaves[index].length == depth) {
            flat[node].child[bit] = leafLink(leaves[index].symbol);
            divisor = std::gcd(divisor, depth);
            ++index;
            slots.leaf();
            continue;
        }
        slots.branch(index);
        const auto child = static_cast<uint32_t>(flat.size());
        flat.push_back({});
        flat[node].child[bit] = NodeLink::make(LinkKind::BRANCH, child);
        open.push_back({child, depth, 0});
    }
}

// Children come after their parent, so one backward sweep sees every child first.
void DecodeTable::measureSubtrees() {
    height.assign(flat.size(), 0);
    leafCount.assign(flat.size(), 0);
    for (size_t i = flat.size(); i-- > 0;) {
        for (NodeLink link : flat[i].child) {
            if (link.kind() == LinkKind::BRANCH) {
                height[i] = std::max(height[i], height[link.value()] + 1);
                leafCount[i] += leafCount[link.value()];
            } else {
                height[i] = std::max(height[i], 1);
                leafCount[i] += 1;
            }
        }
    }
}

// Follows the `width` low bits of `bits`, most significant first, from `node`.
DecodeTable::Step DecodeTable::walk(uint32_t node, uint32_t bits, int32_t width) const {
    for (int32_t depth = 1; depth <= width; ++depth) {
        const NodeLink link = flat[node].child[(bits >> (width - depth)) & 1];
        if (link.kind() != LinkKind::BRANCH) {
            return {link, depth};
        }
        node = link.value();
    }
    return {NodeLink::make(LinkKind::BRANCH, node), width};
}

// `entry` with the symbol's output bytes added behind those it holds, and
// counted: composed in a register, since bytes stored one by one and read
// back as a word would stall on every entry. Taken and given by value, so
// that no entry has its address taken (which, under AddressSanitizer, gives
// every caller a guarded stack frame).
DecodeEntry DecodeTable::withSymbol(DecodeEntry entry, uint32_t symbol) const {
    auto byteAt = [](uint32_t byte, uint32_t at) {
        const uint32_t shift = std::endian::native == std::endian::little ? 8 * at : 56 - 8 * at;
        return static_cast<uint64_t>(byte & 0xFF) << shift;
    };
    constexpr uint32_t COUNT_AT = offsetof(DecodeEntry, count);
    auto word = std::bit_cast<uint64_t>(entry);
    word |= byteAt(symbol, entry.count);
    if (wide) {
        word |= byteAt(symbol >> 8, entry.count + 1u);
    }
    word += byteAt(symbolSize(), COUNT_AT);
    return std::bit_cast<DecodeEntry>(word);
}

// What each first-level index begins with, for all indices at once: a walk of
// the tree's top `indexBits` levels in which each leaf, end-of-data leaf or
// missing node is reported with the run of indices that begin with its code
// (`from`, `count`), and each branch at the last level with the one index that
// leads to it.
template <class F>
void DecodeTable::forEachTopCode(F&& found) {
    struct Pending {
        uint32_t node;
        uint32_t code;  // the path to it, `depth` bits
        int32_t depth;
    };
    std::vector<Pending> pending{{0, 0, 0}};
    while (!pending.empty()) {
        const Pending at = pending.back();
        pending.pop_back();
        for (uint32_t bit = 0; bit < 2; ++bit) {
            const NodeLink link = flat[at.node].child[bit];
            const uint32_t code = at.code * 2 + bit;
            const int32_t depth = at.depth + 1;
            if (link.kind() == LinkKind::BRANCH && depth < indexBits) {
                pending.push_back({link.value(), code, depth});
                continue;
            }
            const int32_t free = indexBits - depth;
            found(Step{link, depth}, code << free, 1u << free);
        }
    }
}

// The entry for a first-level index that begins with `head`, taking that code alone.
DecodeEntry DecodeTable::headEntry(Step head) {
    switch (head.link.kind()) {
        case LinkKind::END:
            return entryOf(EntryKind::END, head.depth);
        case LinkKind::MISSING:
            return entryOf(EntryKind::MISSING, head.depth);
        case LinkKind::BRANCH: {
            const uint32_t node = head.link.value();
            const int32_t bits = subtableBits(node);
            return entryOf(EntryKind::SUBTABLE, indexBits, addSubtable(node, bits), bits);
        }
        case LinkKind::LEAF:
            break;
    }
    return withSymbol(symbolsEntry(head.depth), head.link.value());
}

// The index bits begin with a code; while the next code also ends inside
// them and its bytes still fit, it is packed into the same entry. The next
// code is the one the rest of the index begins with: that index's first code
// when the rest of the index bits, moved to the top, hold it whole.
DecodeEntry DecodeTable::rootEntry(uint32_t index) {
    const Step head = first[index];
    DecodeEntry entry = headEntry(head);
    if (head.link.kind() != LinkKind::LEAF) {
        return entry;
    }
    const uint32_t mask = (1u << indexBits) - 1;
    int32_t used = head.depth;
    while (used < indexBits && entry.count + symbolSize() <= packLimit) {
        const Step& next = first[(index << used) & mask];
        if (next.link.kind() != LinkKind::LEAF || next.depth > indexBits - used) {
            break;
        }
        entry = withSymbol(entry, next.link.value());
        used += next.depth;
    }
    entry.taken = static_cast<uint8_t>(used);
    return entry;
}

// Wide enough for the subtree's short codes, but never much more entries than
// the subtree has leaves: a long thin subtree gets a small table and is walked
// below it, which keeps the tables small for the deepest and widest trees.
int32_t DecodeTable::subtableBits(uint32_t node) const {
    const auto leafBits =
        static_cast<int32_t>(std::bit_width(static_cast<uint32_t>(leafCount[node])));
    return std::min({MAX_SUB_BITS, height[node], leafBits});
}

uint32_t DecodeTable::addSubtable(uint32_t node, int32_t width) {
    const auto start = static_cast<uint32_t>(table.size());
    for (uint32_t index = 0; index < (1u << width); ++index) {
        table.push_back(subEntry(node, index, width));
    }
    return start;
}

DecodeEntry DecodeTable::subEntry(uint32_t node, uint32_t index, int32_t width) const {
    const Step step = walk(node, index, width);
    switch (step.link.kind()) {
        case LinkKind::END:
            return entryOf(EntryKind::END, step.depth);
        case LinkKind::MISSING:
            return entryOf(EntryKind::MISSING, step.depth);
        case LinkKind::BRANCH:
            return entryOf(EntryKind::NODE, step.depth, step.link.value());
        case LinkKind::LEAF:
            break;
    }
    return withSymbol(symbolsEntry(step.depth), step.link.value());
}

}  // namespace quorle::detail

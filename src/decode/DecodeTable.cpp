#include "decode/DecodeTable.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <utility>

#include "format/LeafList.h"

namespace quorle::detail {

namespace {

DecodeEntry entryOf(EntryKind kind, int32_t length, uint32_t value = 0, int32_t subBits = 0) {
    return {value, static_cast<uint8_t>(length), 0, kind, static_cast<uint8_t>(subBits)};
}

}  // namespace

DecodeTable::DecodeTable(const CodeNode& root, bool wideSymbols, int32_t rootBits)
    : wide(wideSymbols), indexBits(std::clamp(rootBits, MIN_ROOT_BITS, MAX_ROOT_BITS)) {
    flatten(root);
    measureSubtrees();
    const uint32_t size = 1u << indexBits;
    const std::vector<Step> first = firstCodes();
    table.resize(size);
    for (uint32_t index = 0; index < size; ++index) {
        table[index] = rootEntry(index, first);
    }
    // Only the tables' construction needs the subtree measures.
    std::vector<int32_t>().swap(height);
    std::vector<int32_t>().swap(leafCount);
}

// Numbers the branches in the order they are found, so that every branch
// comes before its children; a worklist, since a tree can be 65535 levels deep.
void DecodeTable::flatten(const CodeNode& root) {
    std::vector<std::pair<const CodeNode*, uint32_t>> pending{{&root, 0}};
    flat.push_back({});
    while (!pending.empty()) {
        auto [node, index] = pending.back();
        pending.pop_back();
        for (int32_t bit = 0; bit < 2; ++bit) {
            const CodeNode* child = node->child(bit);
            NodeLink link{};
            if (child == nullptr) {
                link = NodeLink::make(LinkKind::MISSING, 0);
            } else if (child->isLeaf() && child->symbol() == END_SYMBOL) {
                link = NodeLink::make(LinkKind::END, 0);
            } else if (child->isLeaf()) {
                // Only the low 16 bits of a symbol are ever output.
                link =
                    NodeLink::make(LinkKind::LEAF, static_cast<uint32_t>(child->symbol()) & 0xFFFF);
            } else {
                const auto childIndex = static_cast<uint32_t>(flat.size());
                link = NodeLink::make(LinkKind::BRANCH, childIndex);
                flat.push_back({});
                pending.emplace_back(child, childIndex);
            }
            flat[index].child[bit] = link;
        }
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

int32_t DecodeTable::symbolBytes(uint32_t symbol, uint8_t* bytes) const {
    bytes[0] = static_cast<uint8_t>(symbol);
    if (!wide) {
        return 1;
    }
    bytes[1] = static_cast<uint8_t>(symbol >> 8);
    return 2;
}

// What each first-level index begins with, for all indices at once: a walk of
// the tree's top `indexBits` levels in which each leaf, end-of-data leaf or
// missing node fills the run of indices that begin with its code, and each
// branch at the last level the one index that leads to it.
std::vector<DecodeTable::Step> DecodeTable::firstCodes() const {
    std::vector<Step> first(size_t{1} << indexBits);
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
            std::fill_n(first.begin() + (code << free), size_t{1} << free, Step{link, depth});
        }
    }
    return first;
}

// The index bits begin with a code; while the next code also ends inside
// them and its bytes still fit, it is packed into the same entry. The next
// code is the one the rest of the index begins with: that index's first code
// when the rest of the index bits, moved to the top, hold it whole.
DecodeEntry DecodeTable::rootEntry(uint32_t index, const std::vector<Step>& first) {
    const Step head = first[index];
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
    const uint32_t mask = (1u << indexBits) - 1;
    uint8_t bytes[MAX_PACKED_BYTES] = {};
    int32_t count = symbolBytes(head.link.value(), bytes);
    int32_t used = head.depth;
    while (used < indexBits) {
        const Step& next = first[(index << used) & mask];
        uint8_t more[2];
        if (next.link.kind() != LinkKind::LEAF || next.depth > indexBits - used ||
            count + symbolBytes(next.link.value(), more) > MAX_PACKED_BYTES) {
            break;
        }
        count += symbolBytes(next.link.value(), bytes + count);
        used += next.depth;
    }
    DecodeEntry entry = entryOf(EntryKind::SYMBOLS, used);
    std::memcpy(&entry.value, bytes, sizeof bytes);
    entry.count = static_cast<uint8_t>(count);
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
    uint8_t bytes[MAX_PACKED_BYTES] = {};
    DecodeEntry entry = entryOf(EntryKind::SYMBOLS, step.depth);
    entry.count = static_cast<uint8_t>(symbolBytes(step.link.value(), bytes));
    std::memcpy(&entry.value, bytes, sizeof bytes);
    return entry;
}

}  // namespace quorle::detail

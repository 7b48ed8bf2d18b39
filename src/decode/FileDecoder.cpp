#include "decode/FileDecoder.h"

#include <memory>
#include <new>

#include "decode/TreeWalk.h"
#include "tree/BuildTree.h"

namespace quorle::detail {

void decodeFile(BitInput& input, OutputBuffer& output, BodyDecoder decoder) {
    CodedHeader header = readHeader(input);
    int32_t index = 0;
    std::unique_ptr<CodeNode> root = buildTree(index, header.leaves, 0);
    header.leaves = LeafList(0);  // the list is not needed once the tree stands
    switch (decoder) {
        case BodyDecoder::LANES:
            return decodeByTable(input, root.get(), header, output, LaneLayout{});
        case BodyDecoder::TABLE:
            return decodeByTable(input, root.get(), header, output);
        case BodyDecoder::TREE_WALK:
            return decodeByTreeWalk(input, root.get(), header, output);
    }
}

void decodeBody(BitInput& input, const CodedHeader& header, const DecodeTable* table,
                const CodeNode* root, OutputBuffer& output,
                const std::optional<LaneLayout>& lanes) {
    if (table != nullptr) {
        decodeCodes(*table, input, output, lanes);
    } else {
        walkCodes(input, root, header.flags & WIDE_SYMBOLS, output);
    }
    if (header.trailingByte != -1) {
        output.put(static_cast<uint8_t>(header.trailingByte));
    }
}

void decodeByTreeWalk(BitInput& input, const CodeNode* root, const CodedHeader& header,
                      OutputBuffer& output) {
    decodeBody(input, header, nullptr, root, output);
}

void decodeByTable(BitInput& input, const CodeNode* root, const CodedHeader& header,
                   OutputBuffer& output, const std::optional<LaneLayout>& lanes) {
    // A tree without a root branch has no table; the walk handles it.
    std::unique_ptr<DecodeTable> table;
    if (root != nullptr && !root->isLeaf()) {
        const bool wide = header.flags & WIDE_SYMBOLS;
        try {
            table = std::make_unique<DecodeTable>(
                *root, wide, DecodeTable::defaultRootBits(wide, header.leaves));
        } catch (const std::bad_alloc&) {
            // The tables are only a faster way to the same bytes; the walk
            // needs no memory beyond the tree's.
        }
    }
    decodeBody(input, header, table.get(), root, output, lanes);
}

}  // namespace quorle::detail

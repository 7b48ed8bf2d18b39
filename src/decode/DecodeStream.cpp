/*
 * Reads the header, rebuilds the code tree from its leaf list and passes both to a body decoder,
 * by tables or by the bitwise walk below.
 */
#include "decode/DecodeStream.h"

#include "decode/TableDecoder.h"
#include "format/DecodeError.h"
#include "tree/BuildTree.h"

namespace quorle::detail {

void decodeStream(BitInputFile& input, OutputBuffer& output, BodyDecoder decoder) {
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

void decodeByTreeWalk(BitInputFile& input, const CodeNode* root, const CodedHeader& header,
                      OutputBuffer& output) {
    const bool wide = header.flags & WIDE_SYMBOLS;
    for (;;) {
        const CodeNode* node = root;
        do {
            const int32_t bit = input.readBit();
            // A null root fails here on the first bit, with the same error as a missing child.
            node = node ? node->child(bit) : nullptr;
            if (node == nullptr) {
                throw DecodeError{NO_SUCH_CODE};
            }
        } while (!node->isLeaf());

        // Compared at full width, before the casts below cut the symbol to bytes.
        const int32_t symbol = node->symbol();
        if (symbol == END_SYMBOL) {
            break;
        }
        output.put(static_cast<uint8_t>(symbol));
        // Low byte first: symbol 0x4142 gives 0x42, then 0x41.
        if (wide) {
            output.put(static_cast<uint8_t>(symbol >> 8));
        }
    }
    // Reached only through the end-of-data break, so a body that throws never gets this byte; -1
    // means there is none.
    if (header.trailingByte != -1) {
        output.put(static_cast<uint8_t>(header.trailingByte));
    }
}

}  // namespace quorle::detail

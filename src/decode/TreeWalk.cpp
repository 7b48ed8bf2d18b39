/*
 * Each symbol's walk restarts at the root, so only the input position and the output carry over
 * between codes.
 */
#include "decode/TreeWalk.h"

#include "format/DecodeError.h"

namespace quorle::detail {

void walkCodes(BitInput& input, const CodeNode* root, bool wideSymbols, OutputBuffer& output) {
    for (;;) {
        const CodeNode* node = root;
        // A bit is read before the node is tested, so a null root with no input left gives
        // INPUT_EXHAUSTED, not NO_SUCH_CODE.
        do {
            const int32_t bit = input.readBit();
            node = node ? node->child(bit) : nullptr;
            if (node == nullptr) {
                throw DecodeError{NO_SUCH_CODE};
            }
        } while (!node->isLeaf());

        const int32_t symbol = node->symbol();
        if (symbol == END_SYMBOL) {
            return;
        }
        output.put(static_cast<uint8_t>(symbol));
        if (wideSymbols) {
            // Symbol 0x1234 gives 0x34, then 0x12.
            output.put(static_cast<uint8_t>(symbol >> 8));
        }
    }
}

}  // namespace quorle::detail

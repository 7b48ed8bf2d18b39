#include "decode/CodedHeader.h"

#include <algorithm>

#include "format/DecodeError.h"

namespace quorle::detail {

namespace {

void reject() {
    throw DecodeError{NO_SUCH_CODE};
}

}  // namespace

CodedHeader readHeader(BitInputFile& input) {
    CodedHeader header;
    readHeader(input, header);
    return header;
}

void readHeader(BitInputFile& input, CodedHeader& header) {
    LeafList& leaves = header.leaves;
    std::fill_n(leaves.entries.begin(), std::min(header.slotsUsed, leaves.capacity()), LeafEntry{});
    header.slotsUsed = 0;
    header.trailingByte = -1;
    header.symbolCount = 0;
    header.endIndex = 0;
    header.endLength = 0;

    header.flags = static_cast<uint8_t>(input.readBits(8));
    const bool wide = header.flags & WIDE_SYMBOLS;
    const int32_t lengthWidth = (header.flags & LONG_LENGTHS) ? 16 : 8;
    const int32_t symbolWidth = wide ? 16 : 8;

    if (header.flags & TRAILING_BYTE) {
        header.trailingByte = static_cast<int32_t>(input.readBits(8));
    }
    header.symbolCount =
        static_cast<int32_t>(input.readBits((header.flags & LONG_COUNT) ? 16 : 8)) + 1;

    const int32_t capacity = wide ? WIDE_LEAF_CAPACITY : NARROW_LEAF_CAPACITY;
    if (header.symbolCount + 1 > capacity) {
        reject();
    }
    if (leaves.capacity() != capacity) {
        leaves = LeafList(capacity);  // every slot 0
    }

    // A field of 32 bits, taken as signed: the top bit makes it negative.
    header.endIndex = static_cast<int32_t>(input.readBits(32));
    if (header.endIndex < 0 || header.endIndex >= capacity) {
        reject();
    }
    header.slotsUsed = header.endIndex + 1;
    leaves[header.endIndex].symbol = END_SYMBOL;
    header.endLength = static_cast<int32_t>(input.readBits(lengthWidth));
    if (header.endLength == 0) {
        reject();
    }
    leaves[header.endIndex].length = header.endLength;

    // The symbol entries fill the slots in file order, stepping over the
    // end-of-data slot, which is the only one already holding a length.
    int32_t slot = 0;
    for (int32_t i = 0; i < header.symbolCount; ++i) {
        if (leaves[slot].length != 0) {
            ++slot;
        }
        header.slotsUsed = std::max(header.slotsUsed, slot + 1);
        leaves[slot].symbol = static_cast<int32_t>(input.readBits(symbolWidth));
        leaves[slot].length = static_cast<int32_t>(input.readBits(lengthWidth));
        ++slot;
    }
}

}  // namespace quorle::detail

/*
 * Reads a coded header's fields in file order, with the flags first because they fix the later
 * widths and the list's capacity. The end-of-data leaf is placed here, then readSymbolEntries goes
 * on from the same bit. Counts and indexes are checked before a slot is written.
 */
#include "decode/CodedHeader.h"

#include "decode/HeaderEntries.h"
#include "format/DecodeError.h"
#include "format/HeaderGeometry.h"

namespace quorle::detail {

namespace {

void reject() {
    throw DecodeError{NO_SUCH_CODE};
}

}  // namespace

CodedHeader readHeader(BitInput& input) {
    CodedHeader header;
    readHeader(input, header);
    return header;
}

void readHeader(BitInput& input, CodedHeader& header) {
    LeafList& leaves = header.leaves;
    clearUsedSlots(header);
    header.trailingByte = -1;
    header.symbolCount = 0;
    header.endIndex = 0;
    header.endLength = 0;

    header.flags = static_cast<uint8_t>(input.readBits(HeaderGeometry::FLAGS_BITS));
    const HeaderGeometry geometry = HeaderGeometry::of(header.flags);
    auto field = [&](uint32_t bits) { return input.readBits(static_cast<int32_t>(bits)); };

    if (geometry.trailingBits > 0) {
        header.trailingByte = static_cast<int32_t>(field(geometry.trailingBits));
    }
    // Stored less one: a field of 0 means one symbol.
    header.symbolCount = static_cast<int32_t>(field(geometry.countBits)) + 1;

    const int32_t capacity = geometry.leafCapacity;
    // The end leaf needs a slot too, so 8 slots would take at most 7 symbols.
    if (header.symbolCount + 1 > capacity) {
        reject();
    }
    if (leaves.capacity() != capacity) {
        leaves = LeafList(capacity);  // every slot 0
    }

    // A field of 32 bits, taken as signed: the top bit makes it negative.
    header.endIndex = static_cast<int32_t>(field(HeaderGeometry::END_INDEX_BITS));
    if (header.endIndex < 0 || header.endIndex >= capacity) {
        reject();
    }
    // Set before the slot is written, so a throw further on still leaves it covered for the next
    // clearing.
    header.slotsUsed = header.endIndex + 1;
    leaves[header.endIndex].symbol = END_SYMBOL;
    header.endLength = static_cast<int32_t>(field(geometry.lengthBits));
    // Length 0 marks an empty slot, so the end leaf cannot have it.
    if (header.endLength == 0) {
        reject();
    }
    leaves[header.endIndex].length = header.endLength;

    readSymbolEntries(input, geometry, header);
}

}  // namespace quorle::detail

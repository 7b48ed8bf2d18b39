// The header of a coded file: flags, an optional trailing byte, and the
// leaves of the code tree with their code lengths, in the fields of
// format/HeaderGeometry.h. The coded body starts at the very next bit.
#pragma once

#include <cstdint>

#include "decode/BitInput.h"
#include "format/LeafList.h"

namespace quorle::detail {

struct CodedHeader {
    uint8_t flags = 0;
    int32_t trailingByte = -1;  // 0 to 255, or -1 when there is none
    LeafList leaves{NARROW_LEAF_CAPACITY};
    int32_t symbolCount = 0;  // N, the symbol entries in the file
    int32_t endIndex = 0;
    int32_t endLength = 0;
    // Slots of `leaves` that may hold a length: all others are 0.
    int32_t slotsUsed = 0;
};

// Reads the header and leaves `input` at the first bit of the body. Throws
// DecodeError: INPUT_EXHAUSTED when the file ends inside the header,
// NO_SUCH_CODE as soon as a field would place a leaf outside the list.
CodedHeader readHeader(BitInput& input);

// The same into `header`, whose list is reused: only the slots the last
// header filled are cleared, not the whole list (512 KiB for wide symbols).
// After a throw, `header` holds whatever was read up to the failure.
void readHeader(BitInput& input, CodedHeader& header);

}  // namespace quorle::detail

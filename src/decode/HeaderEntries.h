// The leaf list's slots as a header fills them: cleared of the last
// header's entries, then given this one's. A file of its own so that a
// fuzzing build can leave these loops out of the comparison tracing that the
// rest of the header reader keeps: they compare slots and counts, not the
// fields they read.
#pragma once

#include "decode/BitInput.h"
#include "decode/CodedHeader.h"
#include "format/HeaderGeometry.h"

namespace quorle::detail {

// Clears the slots the last header filled, `header.slotsUsed` of them, and
// sets that to 0.
void clearUsedSlots(CodedHeader& header);

// Reads `header.symbolCount` entries into `header.leaves` in file order,
// stepping over the end-of-data slot (the only one already holding a
// length), and raises `header.slotsUsed` to the last slot filled.
void readSymbolEntries(BitInput& input, const HeaderGeometry& geometry, CodedHeader& header);

}  // namespace quorle::detail

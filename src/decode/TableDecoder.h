// Decodes the coded body through a DecodeTable: the same bytes and the same
// errors as the tree walk, several codes per table lookup.
#pragma once

#include <cstddef>
#include <optional>

#include "decode/BitInput.h"
#include "decode/DecodeTable.h"
#include "decode/KernelBuild.h"
#include "decode/OutputBuffer.h"
#include "decode/StretchJoin.h"

namespace quorle::detail {

// How a body is split for decoding in lanes (see DecodeLanes.h).
struct LaneLayout {
    size_t windowBytes = 256 * 1024;        // input decoded by one run of the lanes, at most
    size_t minWindowBytes = 16 * 1024;      // less unread input than this goes through one lane
    size_t markCount = DEFAULT_MARK_COUNT;  // entries each speculative lane marks
    KernelBuild kernel = processorKernelBuild();  // one the processor can run
};

// Decodes the body's codes with ready-made tables, up to and including the
// end-of-data code, into `output`. Throws DecodeError exactly where the tree
// walk would, with exactly the same symbols put into `output` before it.
// With `lanes`, large enough stretches of the body are decoded in lanes; the
// bytes and errors are the same either way. Writes no trailing byte.
void decodeCodes(const DecodeTable& table, BitInput& input, OutputBuffer& output,
                 const std::optional<LaneLayout>& lanes = std::nullopt);

}  // namespace quorle::detail

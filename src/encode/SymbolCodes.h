// The codes of a plan laid out for the coding loop, built once and read by
// every BodyEncoder, however many threads code at once.
//
// Each symbol value has one table entry: its code and length packed in 64 bits
// for codes that one append takes, or the place of a longer code, which goes
// out word by word on a slow path. Values the plan gave no code (the input
// changed since it was counted) are marked in their entries, so that a coder
// notices them at the end rather than testing symbols one by one.
#pragma once

#include <cstdint>
#include <vector>

#include "encode/CanonicalCodes.h"
#include "encode/EncodePlan.h"
#include "encode/SymbolTable.h"

namespace quorle::detail {

// An entry is `code << LENGTH_BITS | length` for a code of 1 to
// MAX_APPEND_BITS bits. A length of 0 marks a long code, whose place in
// `longCodes` stands where the code would. A value without a code gets a
// one-bit length and the top bit: the bits it leaves in the output are
// garbage, and the or of all entries used fails the run.
inline constexpr int LENGTH_BITS = 6;
inline constexpr uint64_t LENGTH_MASK = (uint64_t{1} << LENGTH_BITS) - 1;

struct SymbolCodes {
    explicit SymbolCodes(const EncodePlan& plan);

    SymbolTable table;                // by symbol value
    std::vector<LeafCode> longCodes;  // codes too long for one append
    LeafCode endCode;
    bool wide;
    int32_t trailingByte;
    int group = 1;         // symbols shifted in per store
    bool hasLong = false;  // some code is longer than one append takes
};

}  // namespace quorle::detail

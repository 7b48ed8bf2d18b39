// The whole encoding: count the input's symbols in a first pass, plan the
// code, write the header, code the input again in a second pass, and end with
// the end-of-data code. The input is read in large blocks, so memory stays
// the same whatever its size.
#pragma once

#include <cstdint>

#include "encode/TwoPassSource.h"
#include "io/ByteSink.h"

namespace quorle::detail {

// Thrown when the second pass does not read the bytes the first one counted:
// another length, a symbol or trailing byte not counted, or (for an input
// that may change) a checksum that differs.
struct InputChanged {};

struct EncodeSummary {
    int64_t inputBytes = 0;
    int64_t outputBytes = 0;
};

// Codes `input` into `output`; an empty input gives no bytes at all. Throws
// ReadError, InputChanged, and whatever `input` throws; the bytes already
// handed to `output` are then not a coded file.
EncodeSummary encodeStream(TwoPassSource& input, bool wide, ByteSink& output);

}  // namespace quorle::detail

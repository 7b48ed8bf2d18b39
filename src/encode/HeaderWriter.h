// Writes the header of a coded file: the flags, the trailing byte when there
// is one, N - 1, the end-of-data leaf's place and length, then every other
// leaf's symbol and length, left to right. The body follows at the next bit.
#pragma once

#include "encode/BitOutput.h"
#include "encode/EncodePlan.h"

namespace quorle::detail {

void writeHeader(BitOutput& out, const EncodePlan& plan);

}  // namespace quorle::detail

// The code lengths of an optimal prefix code (a Huffman code) over a list of
// weights.
#pragma once

#include <cstdint>
#include <vector>

namespace quorle::detail {

// The length of each leaf's code, in the order of `weights` (at least two).
// Leaves of equal weight are taken in the order given, and a leaf before a
// merged node of the same weight, so the same weights always give the same
// lengths. No length is capped: a length needs a total weight of at least the
// Fibonacci number of that length plus two, so counts held in 64 bits give
// lengths below 93, far under the 65535 the format allows.
std::vector<int32_t> codeLengths(const std::vector<uint64_t>& weights);

}  // namespace quorle::detail

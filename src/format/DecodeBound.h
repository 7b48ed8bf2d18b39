// The most bytes a coded file can decode to, from its header and its size.
#pragma once

#include <cstddef>
#include <cstdint>

namespace quorle::detail {

// Every code takes at least the shortest code length in bits, and gives at
// most one symbol: the body's bits over that length, in symbols, and the
// trailing byte. 0 for a header that is cut or rejected before its entries;
// SIZE_MAX when the bound does not fit. `size` is at least 1.
size_t decodeBound(const uint8_t* bytes, size_t size);

}  // namespace quorle::detail

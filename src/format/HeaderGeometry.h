// Where the fields of a coded file's header lie.
#pragma once

#include <cstddef>
#include <cstdint>

namespace quorle::detail {

// The header's fields are whole bytes, so its length follows from its first
// ones. Given the `size` bytes staged so far, the length to stage before it
// can be read: the whole header, or just up to a field it is rejected at, so
// that reading stops exactly where the decoder's reader stops. The answer is
// final once `size` reaches it.
size_t headerBytesToStage(const uint8_t* staged, size_t size);

}  // namespace quorle::detail

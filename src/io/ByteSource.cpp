/*
 * Copies the caller's bytes out in order, returning 0 once the position reaches their end.
 */
#include "io/ByteSource.h"

#include <algorithm>
#include <cstring>

namespace quorle::detail {

size_t MemorySource::read(uint8_t* destination, size_t capacity) {
    size_t n = std::min(capacity, bytes.size() - position);
    // An empty span may have a null pointer, which memcpy must not get.
    if (n > 0) {
        std::memcpy(destination, bytes.data() + position, n);
    }
    position += n;
    return n;
}

}  // namespace quorle::detail

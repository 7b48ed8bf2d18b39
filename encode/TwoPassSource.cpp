/*
 * Serves each pass from memory; an empty read skips memcpy, whose pointers must not be null.
 */
#include "encode/TwoPassSource.h"

#include <algorithm>
#include <cstring>

size_t MemoryTwoPassSource::read(uint8_t* destination, size_t capacity) {
    const size_t n = std::min(capacity, bytes.size() - position);
    if (n > 0) {
        std::memcpy(destination, bytes.data() + position, n);
    }
    position += n;
    return n;
}

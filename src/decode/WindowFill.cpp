/*
 * Appends reads at `filled` until the window is full, the source gives nothing or a read fails.
 */
#include "decode/WindowFill.h"

#include <algorithm>

namespace quorle::detail {

bool WindowFill::readSome(size_t most) {
    // Without the full-window test, a request for zero bytes could pass for the end of the input.
    if (ended || filled == capacity) {
        return false;
    }
    try {
        const size_t count = source->read(into + filled, std::min(most, capacity - filled));
        filled += count;
        ended = count == 0;
    } catch (const ReadError&) {
        failed = true;
        ended = true;
    }
    return true;
}

}  // namespace quorle::detail

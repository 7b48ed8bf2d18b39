#include "format/HeaderGeometry.h"

#include "format/Format.h"

namespace quorle::detail {

size_t headerBytesToStage(const uint8_t* staged, size_t size) {
    if (size == 0) {
        return 1;
    }
    const uint8_t flags = staged[0];
    const size_t lengthBytes = (flags & LONG_LENGTHS) ? 2 : 1;
    const size_t symbolBytes = (flags & WIDE_SYMBOLS) ? 2 : 1;
    const int64_t capacity = (flags & WIDE_SYMBOLS) ? WIDE_LEAF_CAPACITY : NARROW_LEAF_CAPACITY;
    auto field = [&](size_t at, size_t width) {
        uint32_t value = 0;
        for (size_t i = 0; i < width; ++i) {
            value = (value << 8) | staged[at + i];
        }
        return value;
    };
    const size_t countAt = (flags & TRAILING_BYTE) ? 2 : 1;
    const size_t countBytes = (flags & LONG_COUNT) ? 2 : 1;
    const size_t countEnd = countAt + countBytes;
    if (size < countEnd) {
        return countEnd;
    }
    const int64_t symbolCount = int64_t{field(countAt, countBytes)} + 1;
    if (symbolCount + 1 > capacity) {
        return countEnd;
    }
    const size_t endIndexEnd = countEnd + 4;
    if (size < endIndexEnd) {
        return endIndexEnd;
    }
    const auto endIndex = static_cast<int32_t>(field(countEnd, 4));
    if (endIndex < 0 || endIndex >= capacity) {
        return endIndexEnd;
    }
    const size_t endLengthEnd = endIndexEnd + lengthBytes;
    if (size < endLengthEnd) {
        return endLengthEnd;
    }
    if (field(endIndexEnd, lengthBytes) == 0) {
        return endLengthEnd;
    }
    return endLengthEnd + static_cast<size_t>(symbolCount) * (symbolBytes + lengthBytes);
}

}  // namespace quorle::detail

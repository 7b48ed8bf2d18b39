#include "format/HeaderGeometry.h"

namespace quorle::detail {

// The reader rejects the count when the entries and the end leaf exceed the
// list, the end index when it lies outside it, and an end length of 0.
size_t headerBytesToStage(const uint8_t* staged, size_t size) {
    if (size == 0) {
        return HeaderGeometry::FLAGS_BITS / 8;
    }
    const HeaderGeometry geometry = HeaderGeometry::of(staged[0]);
    const auto bytesTo = [](uint64_t bit) { return static_cast<size_t>(bit / 8); };
    const size_t countEnd = bytesTo(geometry.endIndexAt());
    if (size < countEnd) {
        return countEnd;
    }
    const int64_t symbolCount =
        int64_t{headerField(staged, geometry.countAt(), geometry.countBits)} + 1;
    if (symbolCount + 1 > geometry.leafCapacity) {
        return countEnd;
    }
    const size_t endIndexEnd = bytesTo(geometry.endLengthAt());
    if (size < endIndexEnd) {
        return endIndexEnd;
    }
    const auto endIndex = static_cast<int32_t>(
        headerField(staged, geometry.endIndexAt(), HeaderGeometry::END_INDEX_BITS));
    if (endIndex < 0 || endIndex >= geometry.leafCapacity) {
        return endIndexEnd;
    }
    const size_t endLengthEnd = bytesTo(geometry.entriesAt());
    if (size < endLengthEnd) {
        return endLengthEnd;
    }
    if (headerField(staged, geometry.endLengthAt(), geometry.lengthBits) == 0) {
        return endLengthEnd;
    }
    return bytesTo(geometry.bits(static_cast<uint64_t>(symbolCount)));
}

}  // namespace quorle::detail

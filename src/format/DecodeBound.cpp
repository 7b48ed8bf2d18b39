#include "format/DecodeBound.h"

#include <algorithm>

#include "format/HeaderGeometry.h"

namespace quorle::detail {

size_t decodeBound(const uint8_t* bytes, size_t size) {
    // With every byte there is to stage, the answer is final.
    const size_t headerEnd = headerBytesToStage(bytes, size);
    if (headerEnd > size) {
        return 0;
    }
    const HeaderGeometry geometry = HeaderGeometry::of(bytes[0]);
    if (geometry.entriesAt() / 8 >= headerEnd) {
        return 0;  // rejected before the entries: nothing is decoded
    }
    // The end length, then each entry's.
    uint32_t shortest = headerField(bytes, geometry.endLengthAt(), geometry.lengthBits);
    for (uint64_t at = geometry.entriesAt(); at + geometry.entryBits() <= headerEnd * 8;
         at += geometry.entryBits()) {
        shortest =
            std::min(shortest, headerField(bytes, at + geometry.symbolBits, geometry.lengthBits));
    }
    shortest = std::max(shortest, 1u);
    const uint64_t bodyBytes = size - headerEnd;
    // floor(bodyBytes * 8 / shortest), in parts that cannot overflow.
    const uint64_t symbols = bodyBytes / shortest * 8 + bodyBytes % shortest * 8 / shortest;
    const uint64_t symbolBytes = geometry.symbolBits / 8;
    uint64_t bound = 0;
    if (__builtin_mul_overflow(symbols, symbolBytes, &bound) ||
        __builtin_add_overflow(bound, uint64_t{1}, &bound) || bound > SIZE_MAX) {
        return SIZE_MAX;
    }
    return static_cast<size_t>(bound);
}

}  // namespace quorle::detail

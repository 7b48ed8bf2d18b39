#include "format/DecodeBound.h"

#include <algorithm>

#include "format/Format.h"
#include "format/HeaderGeometry.h"

namespace quorle::detail {

size_t decodeBound(const uint8_t* bytes, size_t size) {
    // With every byte there is to stage, the answer is final.
    const size_t headerEnd = headerBytesToStage(bytes, size);
    if (headerEnd > size) {
        return 0;
    }
    const uint8_t flags = bytes[0];
    const size_t lengthBytes = (flags & LONG_LENGTHS) ? 2 : 1;
    const size_t symbolBytes = (flags & WIDE_SYMBOLS) ? 2 : 1;
    auto lengthAt = [&](size_t at) {
        return lengthBytes == 2 ? (uint32_t{bytes[at]} << 8) | bytes[at + 1] : uint32_t{bytes[at]};
    };
    // The end length is the field before the entries; the entries end the header.
    const size_t entryBytes = symbolBytes + lengthBytes;
    const size_t countAt = (flags & TRAILING_BYTE) ? 2 : 1;
    const size_t entriesAt = countAt + ((flags & LONG_COUNT) ? 2 : 1) + 4 + lengthBytes;
    if (entriesAt >= headerEnd) {
        return 0;  // rejected before the entries: nothing is decoded
    }
    uint32_t shortest = lengthAt(entriesAt - lengthBytes);
    for (size_t at = entriesAt; at + entryBytes <= headerEnd; at += entryBytes) {
        shortest = std::min(shortest, lengthAt(at + symbolBytes));
    }
    shortest = std::max(shortest, 1u);
    const uint64_t bodyBytes = size - headerEnd;
    // floor(bodyBytes * 8 / shortest), in parts that cannot overflow.
    const uint64_t symbols = bodyBytes / shortest * 8 + bodyBytes % shortest * 8 / shortest;
    uint64_t bound = 0;
    if (__builtin_mul_overflow(symbols, uint64_t{symbolBytes}, &bound) ||
        __builtin_add_overflow(bound, uint64_t{1}, &bound) || bound > SIZE_MAX) {
        return SIZE_MAX;
    }
    return static_cast<size_t>(bound);
}

}  // namespace quorle::detail

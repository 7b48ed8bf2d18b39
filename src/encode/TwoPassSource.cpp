/*
 * Hands out consecutive or arbitrary pieces of the caller's bytes as views, so the buffers passed
 * in only set a piece's length.
 */
#include "encode/TwoPassSource.h"

#include <algorithm>

#include "io/ByteSource.h"

namespace quorle::detail {

std::span<const uint8_t> MemoryTwoPassSource::readBlock(std::span<uint8_t> buffer) {
    const size_t n = std::min(buffer.size(), bytes.size() - position);
    const std::span<const uint8_t> block = bytes.subspan(position, n);
    position += n;
    return block;
}

std::span<const uint8_t> TwoPassSource::readAt(uint64_t, std::span<uint8_t>) {
    throw ReadError{};  // a source read in order only is never asked
}

std::span<const uint8_t> MemoryTwoPassSource::readAt(uint64_t offset, std::span<uint8_t> buffer) {
    // Clamped so that an offset past the end gives an empty span: of 10 bytes, offset 12 becomes
    // 10.
    const size_t from = std::min<uint64_t>(offset, bytes.size());
    return bytes.subspan(from, std::min(buffer.size(), bytes.size() - from));
}

}  // namespace quorle::detail

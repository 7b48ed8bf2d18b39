#include "encode/TwoPassSource.h"

#include <algorithm>

namespace quorle::detail {

std::span<const uint8_t> MemoryTwoPassSource::readBlock(std::span<uint8_t> buffer) {
    const size_t n = std::min(buffer.size(), bytes.size() - position);
    const std::span<const uint8_t> block = bytes.subspan(position, n);
    position += n;
    return block;
}

}  // namespace quorle::detail

#include "decode/BitInput.h"

#include <algorithm>
#include <cstring>

#include "format/DecodeError.h"

namespace quorle::detail {

// A source whose size is known gets a block no larger than it needs: a small
// file costs a small buffer. The size is only a hint (a file may grow, and
// some report 0), so the block never drops below MIN_BLOCK_SIZE.
size_t BitInput::blockSizeFor(const ByteSource& source) {
    const int64_t size = source.size().value_or(static_cast<int64_t>(BLOCK_SIZE));
    return static_cast<size_t>(
        std::clamp(size, static_cast<int64_t>(MIN_BLOCK_SIZE), static_cast<int64_t>(BLOCK_SIZE)));
}

BitInput::BitInput(std::unique_ptr<ByteSource> source)
    : input(std::move(source)),
      blockSize(blockSizeFor(*input)),
      block(std::make_unique_for_overwrite<uint8_t[]>(blockSize)),
      bytes(block.get()) {
    fetch();
}

int64_t BitInput::byteCount() {
    if (auto size = input->size()) {
        return *size;
    }
    while (!sourceEnded) {
        next = end;
        bitOffset = 0;
        fetch();
    }
    return bytesDelivered;
}

uint32_t BitInput::readBits(int32_t n) {
    // Whole bytes on a byte boundary (every field of the header), when the
    // block holds them: the same value as bit by bit, a byte at a time.
    if (bitOffset == 0 && n % 8 == 0 && static_cast<size_t>(n / 8) <= end - next) {
        uint32_t value = 0;
        for (int32_t i = 0; i < n / 8; ++i) {
            value = (value << 8) | bytes[next++];
        }
        return value;
    }
    uint32_t value = 0;
    for (int32_t i = 0; i < n; ++i) {
        value = (value << 1) | static_cast<uint32_t>(readBit());
    }
    return value;
}

void BitInput::loadMore() {
    if (!fetch()) {
        throw DecodeError{INPUT_EXHAUSTED};
    }
}

bool BitInput::fetch() {
    if (sourceEnded) {
        return false;
    }
    const size_t unread = end - next;
    if (unread == 0 && borrow()) {
        return end > 0;
    }
    if (unread == blockSize) {
        return true;  // no room to read into: everything held is still unread
    }
    if (next > 0 && unread > 0) {
        std::memmove(block.get(), block.get() + next, unread);
    }
    next = 0;
    end = unread;
    const size_t count = input->read(block.get() + end, blockSize - end);
    end += count;
    bytesDelivered += static_cast<int64_t>(count);
    sourceEnded = count == 0;
    return !sourceEnded;
}

// Takes the source's lent rest as the block: the last bytes it will give.
bool BitInput::borrow() {
    const std::optional<std::span<const uint8_t>> lent = input->lendRest();
    if (!lent) {
        return false;
    }
    bytes = lent->data();
    next = 0;
    end = lent->size();
    bitOffset = 0;
    bytesDelivered += static_cast<int64_t>(end);
    sourceEnded = true;
    return true;
}

}  // namespace quorle::detail

// The coded input as the decoder sees it: a sequence of bits, most significant
// bit of each byte first. Bytes are taken from the source in large blocks, so
// a bit costs a shift and a test, not a call.
//
// A decoder that takes many bits at a time works on the block itself: the
// unread bits start at bit `bitCursor()` of `blockData()`, counted from the most
// significant bit of its first byte, and run up to byte `blockEnd()`. Asking
// for more moves the unread bytes to the front of the block and reads behind
// them, so the unread bits are always one contiguous run and no byte is read
// from the source twice. A source that holds the whole rest of the input in
// memory lends it instead (ByteSource::lendRest): the block is then those
// bytes where they lie, and nothing is copied.
#pragma once

#include <cstdint>
#include <memory>

#include "io/ByteSource.h"

namespace quorle::detail {

class BitInput {
  public:
    explicit BitInput(std::unique_ptr<ByteSource> source);

    // Bytes in the input: a regular file's size, or, for a stream, every byte it
    // delivers up to its end (the rest is read and counted when asked for).
    int64_t byteCount();
    bool isEmpty() const { return next == end && sourceEnded; }

    // The next bit, 0 or 1; throws DecodeError{INPUT_EXHAUSTED} past the end.
    int32_t readBit() {
        if (next == end) {
            loadMore();
        }
        const int32_t bit = (bytes[next] >> (7 - bitOffset)) & 1;
        if (++bitOffset == 8) {
            bitOffset = 0;
            ++next;
        }
        return bit;
    }

    // The next `n` bits (n at most 32), the first read being the most significant.
    uint32_t readBits(int32_t n);

    // Block access. The bytes before `blockEnd()` are the input's; nothing may be
    // read past them.
    const uint8_t* blockData() const { return bytes; }
    size_t blockEnd() const { return end; }
    uint64_t bitCursor() const { return next * 8 + static_cast<uint64_t>(bitOffset); }
    // Marks every bit before `cursor` (at most blockEnd() * 8) as read.
    void seekBits(uint64_t cursor) {
        next = static_cast<size_t>(cursor / 8);
        bitOffset = static_cast<int32_t>(cursor % 8);
    }
    // Moves the unread bytes to the front of the block (bitCursor() drops below
    // 8) and reads once more behind them; false, moving nothing, once the
    // source has ended. With nothing unread, a source that lends its rest
    // becomes the block whole, and the source has then ended.
    bool fetch();

    // Forgets every byte held and starts again on what the source gives next,
    // keeping the block: a reader that decodes one input after another.
    void restart() {
        bytes = block.get();
        next = 0;
        end = 0;
        sourceEnded = false;
        bytesDelivered = 0;
        bitOffset = 0;
    }
    // Bytes the block can hold: fetch() reads nothing once that many are unread.
    size_t blockCapacity() const { return blockSize; }

  private:
    void loadMore();
    bool borrow();

    static size_t blockSizeFor(const ByteSource& source);

    static constexpr size_t BLOCK_SIZE = 256 * 1024;
    static constexpr size_t MIN_BLOCK_SIZE = 4096;

    std::unique_ptr<ByteSource> input;
    size_t blockSize;
    // Bytes read from the source, not yet used up; not cleared, since every
    // byte is read into it before it is used.
    std::unique_ptr<uint8_t[]> block;
    const uint8_t* bytes;  // the bytes held: `block`, or those the source lent
    size_t next = 0;       // the byte holding the next unread bit
    size_t end = 0;        // one past the last valid byte of `bytes`
    bool sourceEnded = false;
    int64_t bytesDelivered = 0;  // every byte the source has given so far
    int32_t bitOffset = 0;       // bits of bytes[next] already read, 0 to 7
};

}  // namespace quorle::detail

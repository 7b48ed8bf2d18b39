// The coded input as the decoder sees it: a sequence of bits, most significant
// bit of each byte first. Bytes are taken from the source in large blocks, so
// a bit costs a shift and a test, not a call.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "coded/ByteSource.h"

class BitInputFile {
  public:
    // Opens `path`; if it cannot be opened or its first read fails, prints the
    // open-error line and ends the process with status 1.
    explicit BitInputFile(const std::string& path);
    explicit BitInputFile(std::unique_ptr<ByteSource> source);

    // Bytes in the input: a regular file's size, or, for a stream, every byte it
    // delivers up to its end (the rest is read and counted when asked for).
    int64_t byteCount();
    bool isEmpty() const { return next == end && sourceEnded; }

    // The next bit, 0 or 1; throws DecodeError{INPUT_EXHAUSTED} past the end.
    int32_t readBit() {
        if (bitPosition == 8) {
            loadByte();
        }
        return (currentByte >> (7 - bitPosition++)) & 1;
    }

    // The next `n` bits (n at most 32), the first read being the most significant.
    uint32_t readBits(int32_t n);

    ByteSource& source() { return *input; }

  private:
    void loadByte();
    void refill();

    static size_t blockSizeFor(const ByteSource& source);

    static constexpr size_t BLOCK_SIZE = 256 * 1024;
    static constexpr size_t MIN_BLOCK_SIZE = 4096;

    std::unique_ptr<ByteSource> input;
    std::vector<uint8_t> block;  // bytes read from the source, not yet handed out
    size_t next = 0;             // first unused byte of `block`
    size_t end = 0;              // one past the last valid byte of `block`
    bool sourceEnded = false;
    int64_t bytesDelivered = 0;  // every byte the source has given so far
    int32_t bitPosition = 8;     // next bit within currentByte; 8 when none is loaded
    uint8_t currentByte = 0;
};

// The input of the encoder, read through twice: once to count its symbols,
// once to code them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

class TwoPassSource {
  public:
    virtual ~TwoPassSource() = default;

    // Reads up to `capacity` bytes of the current pass; 0 means its end.
    // Throws ReadError (coded/ByteSource.h) when reading fails.
    virtual size_t read(uint8_t* destination, size_t capacity) = 0;

    // Starts the second pass from the first byte.
    virtual void rewind() = 0;
};

// Bytes the caller keeps alive.
class MemoryTwoPassSource final : public TwoPassSource {
  public:
    explicit MemoryTwoPassSource(std::span<const uint8_t> bytes) : bytes(bytes) {}

    size_t read(uint8_t* destination, size_t capacity) override;
    void rewind() override { position = 0; }

  private:
    std::span<const uint8_t> bytes;
    size_t position = 0;
};

// Where coded bytes come from: a file, a pipe or memory. The decoder reads
// through this interface only, so it runs the same on all of them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace quorle::detail {

// Thrown by a source whose read fails for any reason other than its end.
struct ReadError {};

class ByteSource {
  public:
    virtual ~ByteSource() = default;

    // Reads up to `capacity` bytes into `destination`; 0 means the end was reached.
    virtual size_t read(uint8_t* destination, size_t capacity) = 0;

    // The total size when it is known before reading (a regular file, memory).
    virtual std::optional<int64_t> size() const = 0;

    // Every byte still to come, where the source already holds them all in
    // memory that stays put while they are decoded: read in place rather than
    // copied, and taken as read. Nothing from a source that must be read.
    virtual std::optional<std::span<const uint8_t>> lendRest() { return std::nullopt; }
};

// A source over bytes the caller keeps alive.
class MemorySource final : public ByteSource {
  public:
    explicit MemorySource(std::span<const uint8_t> bytes) : bytes(bytes) {}

    size_t read(uint8_t* destination, size_t capacity) override;
    std::optional<int64_t> size() const override { return static_cast<int64_t>(bytes.size()); }

  private:
    std::span<const uint8_t> bytes;
    size_t position = 0;
};

}  // namespace quorle::detail

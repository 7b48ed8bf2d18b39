// The input of the encoder, read through twice: once to count its symbols,
// once to code them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace quorle::detail {

class TwoPassSource {
  public:
    virtual ~TwoPassSource() = default;

    // The next block of the current pass: as many bytes as `buffer` holds,
    // fewer only at the end of the pass, none after it. The bytes are in
    // `buffer`, or wherever the source already keeps them, and stay valid
    // until the next call. Throws ReadError (io/ByteSource.h) when reading
    // fails.
    virtual std::span<const uint8_t> readBlock(std::span<uint8_t> buffer) = 0;

    // Starts the second pass from the first byte.
    virtual void rewind() = 0;

    // Whether the second pass may read other bytes than the first: false only
    // for bytes that stay where they are, unchanged, for the whole encoding.
    virtual bool mayChange() const { return true; }

    // The input's length, for a source that can also read any part of it from
    // any thread (readAt); none for one that reads in order only.
    virtual std::optional<uint64_t> length() const { return std::nullopt; }

    // The bytes from `offset` on, as many as `buffer` holds, fewer only at the
    // end, in `buffer` or where the source keeps them; may be called from
    // several threads at once for different parts. Throws ReadError when
    // reading fails. Only for a source with a length.
    virtual std::span<const uint8_t> readAt(uint64_t offset, std::span<uint8_t> buffer);
};

// Bytes the caller keeps alive, handed out where they are.
class MemoryTwoPassSource final : public TwoPassSource {
  public:
    explicit MemoryTwoPassSource(std::span<const uint8_t> bytes) : bytes(bytes) {}

    std::span<const uint8_t> readBlock(std::span<uint8_t> buffer) override;
    void rewind() override { position = 0; }
    bool mayChange() const override { return false; }
    std::optional<uint64_t> length() const override { return bytes.size(); }
    std::span<const uint8_t> readAt(uint64_t offset, std::span<uint8_t> buffer) override;

  private:
    std::span<const uint8_t> bytes;
    size_t position = 0;
};

}  // namespace quorle::detail

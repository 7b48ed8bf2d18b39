// Where decoded and coded bytes go. A sink that fails stays failed and
// ignores further writes; the failure is reported once, at the end of the run.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace quorle::detail {

// Thrown by the decoder's OutputBuffer once its sink has failed: decoding stops
// at the first failed write instead of running on for output that is lost.
struct WriteError {};

// Thrown by a sink over a caller's buffer once it is full: a whole-buffer
// call stops there.
struct OutputFull {};

class ByteSink {
  public:
    virtual ~ByteSink() = default;

    virtual void write(const uint8_t* bytes, size_t count) = 0;
    virtual bool failed() const = 0;

    // Memory of the sink's own that a writer may fill in place, the bytes
    // counting once handed over with wroteInPlace(): a caller's buffer,
    // which then needs no copy. Empty for a sink that must be given bytes.
    virtual std::span<uint8_t> room() { return {}; }
    // Takes the first `count` bytes of room() as written.
    virtual void wroteInPlace(size_t /*count*/) {}
};

class VectorSink final : public ByteSink {
  public:
    void write(const uint8_t* bytes, size_t count) override {
        data.insert(data.end(), bytes, bytes + count);
    }
    bool failed() const override { return false; }

    std::vector<uint8_t> data;
};

}  // namespace quorle::detail

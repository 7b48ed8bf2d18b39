// Where decoded bytes go. A sink that fails stays failed and ignores further
// writes: the run goes on and the failure is reported once, at the end.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class ByteSink {
  public:
    virtual ~ByteSink() = default;

    virtual void write(const uint8_t* bytes, size_t count) = 0;
    virtual bool failed() const = 0;
};

class VectorSink final : public ByteSink {
  public:
    void write(const uint8_t* bytes, size_t count) override {
        data.insert(data.end(), bytes, bytes + count);
    }
    bool failed() const override { return false; }

    std::vector<uint8_t> data;
};

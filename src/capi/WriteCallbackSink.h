// The caller's write function as a sink, for the decoder and the encoder
// alike: the run stops at the first write the function refuses.
#pragma once

#include <cstddef>
#include <cstdint>

#include "io/ByteSink.h"
#include "quorle/quorle.h"

namespace quorle::detail {

class WriteCallbackSink final : public ByteSink {
  public:
    WriteCallbackSink(quorle_write_fn function, void* context)
        : function(function), context(context) {}

    // An empty write is nothing, and the function is not asked to take it.
    void write(const uint8_t* bytes, size_t count) override {
        if (count > 0 && function(context, bytes, count) != 0) {
            throw WriteError{};
        }
        written += count;
    }
    bool failed() const override { return false; }

    uint64_t written = 0;  // bytes the function took

  private:
    quorle_write_fn function;
    void* context;
};

}  // namespace quorle::detail

// The caller's read function as a source, for the decoder and the listing
// alike.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "capi/CallGuard.h"
#include "io/ByteSource.h"
#include "quorle/quorle.h"

namespace quorle::detail {

class ReadCallbackSource final : public ByteSource {
  public:
    // Each read asks the function for `most` bytes at most.
    ReadCallbackSource(quorle_read_fn function, void* context, size_t most = SIZE_MAX)
        : function(function), context(context), most(most) {}

    size_t read(uint8_t* destination, size_t capacity) override {
        const size_t asked = std::min(capacity, most);
        return checkedReadCount(function(context, destination, asked), asked);
    }
    std::optional<int64_t> size() const override { return std::nullopt; }

  private:
    quorle_read_fn function;
    void* context;
    size_t most;
};

}  // namespace quorle::detail

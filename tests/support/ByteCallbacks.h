// The read and write callbacks of the C interface over bytes in memory: a
// reader that gives at most `chunk` bytes a read, the way a pipe does, and a
// writer that keeps what it is given; either can be made to fail from one of
// its calls on.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <vector>

namespace quorle::detail {

// Counts a call; whether it is `failAt` or later.
inline bool failsNow(int& calls, int failAt) {
    const int call = calls++;
    return failAt >= 0 && call >= failAt;
}

struct ByteReader {
    std::span<const uint8_t> bytes{};
    size_t chunk = SIZE_MAX;  // bytes a read gives at most
    int failAt = -1;          // the call from which on reads fail; -1 for none
    size_t position = 0;      // bytes given so far
    int calls = 0;

    static ptrdiff_t read(void* context, void* buffer, size_t capacity) {
        auto& self = *static_cast<ByteReader*>(context);
        if (failsNow(self.calls, self.failAt)) {
            return -1;
        }
        const size_t count = std::min({capacity, self.chunk, self.bytes.size() - self.position});
        if (count > 0) {
            std::memcpy(buffer, self.bytes.data() + self.position, count);
        }
        self.position += count;
        return static_cast<ptrdiff_t>(count);
    }
};

struct ByteWriter {
    std::vector<uint8_t> bytes{};
    int calls = 0;
    int failAt = -1;  // the call from which on writes fail; -1 for none

    static int write(void* context, const void* data, size_t size) {
        auto& self = *static_cast<ByteWriter*>(context);
        if (failsNow(self.calls, self.failAt)) {
            return -1;
        }
        const auto* from = static_cast<const uint8_t*>(data);
        self.bytes.insert(self.bytes.end(), from, from + size);
        return 0;
    }
};

}  // namespace quorle::detail

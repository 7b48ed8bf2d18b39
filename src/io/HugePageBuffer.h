// Memory for a large buffer that is filled whole, as a window of input is:
// on Linux, asked to be backed by huge pages (transparent huge pages, which
// many systems grant on request only). Its first touch then takes one page
// fault per 2 MiB instead of one per 4 KiB, which on a virtual machine costs
// several microseconds each: measured, 16 MiB touched fresh took 15 ms in
// 4 KiB pages and 1.5 ms in huge ones. Smaller buffers, and systems without
// them, get plain memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

namespace quorle::detail {

class HugePageBuffer {
  public:
    static constexpr size_t HUGE_PAGE_BYTES = size_t{2} << 20;

    HugePageBuffer() = default;
    // Throws std::bad_alloc when the memory cannot be had.
    explicit HugePageBuffer(size_t bytes);

    uint8_t* data() const { return memory.get(); }
    size_t size() const { return bytes; }

  private:
    struct Free {
        void operator()(uint8_t* at) const { std::free(at); }
    };
    std::unique_ptr<uint8_t, Free> memory;
    size_t bytes = 0;
};

}  // namespace quorle::detail

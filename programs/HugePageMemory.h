// Memory for a large buffer that is filled whole, as the writer's buffers are:
// on Linux, asked to be backed by huge pages (transparent huge pages, which
// many systems grant on request only). Its first touch then takes one page
// fault per 2 MiB instead of one per 4 KiB, each of which costs microseconds
// on a virtual machine. Smaller buffers, and systems without them, get plain
// memory: the library's own buffers (its input windows) are had the same way.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

namespace quorle::cli {

inline constexpr size_t HUGE_PAGE_BYTES = size_t{2} << 20;

struct FreeMemory {
    void operator()(uint8_t* at) const { std::free(at); }
};
using HugePageMemory = std::unique_ptr<uint8_t, FreeMemory>;

// Throws std::bad_alloc when the memory cannot be had.
HugePageMemory allocateHugePages(size_t bytes);

}  // namespace quorle::cli

// Memory for buffers that are filled whole, asked to be backed by huge pages
// on Linux: their first touch then takes one page fault per 2 MiB instead of
// one per 4 KiB, each of which costs microseconds on a virtual machine.
// Plain memory where huge pages are not had.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

namespace quorle::cli {

struct FreeMemory {
    void operator()(uint8_t* at) const { std::free(at); }
};
using HugePageMemory = std::unique_ptr<uint8_t, FreeMemory>;

// Throws std::bad_alloc when the memory cannot be had.
HugePageMemory allocateHugePages(size_t bytes);

}  // namespace quorle::cli

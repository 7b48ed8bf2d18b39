/*
 * Allocates the buffer at huge page alignment when it is large enough, and falls back to malloc
 * otherwise or when that fails.
 */
#include "io/HugePageBuffer.h"

#include <new>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace quorle::detail {

HugePageBuffer::HugePageBuffer(size_t bytes) : bytes(bytes) {
    void* at = nullptr;
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    if (bytes >= HUGE_PAGE_BYTES) {
        // Rounded up to whole huge pages, so 3 MiB takes 4; size() still reports the 3 asked for.
        const size_t whole = (bytes + HUGE_PAGE_BYTES - 1) / HUGE_PAGE_BYTES * HUGE_PAGE_BYTES;
        at = std::aligned_alloc(HUGE_PAGE_BYTES, whole);
        if (at != nullptr) {
            ::madvise(at, whole, MADV_HUGEPAGE);  // a request: plain pages if refused
        }
    }
#endif
    if (at == nullptr) {
        // malloc(0) may return null, which would pass for a failure below.
        at = std::malloc(bytes > 0 ? bytes : 1);
    }
    if (at == nullptr) {
        throw std::bad_alloc{};
    }
    memory.reset(static_cast<uint8_t*>(at));
}

}  // namespace quorle::detail

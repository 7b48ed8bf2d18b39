#include "HugePageMemory.h"

#include <new>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace quorle::cli {

HugePageMemory allocateHugePages(size_t bytes) {
    constexpr size_t HUGE_PAGE_BYTES = size_t{2} << 20;
    const size_t whole = (bytes + HUGE_PAGE_BYTES - 1) / HUGE_PAGE_BYTES * HUGE_PAGE_BYTES;
    void* at = std::aligned_alloc(HUGE_PAGE_BYTES, whole > 0 ? whole : HUGE_PAGE_BYTES);
    if (at == nullptr) {
        throw std::bad_alloc{};
    }
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    ::madvise(at, whole, MADV_HUGEPAGE);  // a request: plain pages if refused
#endif
    return HugePageMemory(static_cast<uint8_t*>(at));
}

}  // namespace quorle::cli

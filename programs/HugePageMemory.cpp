#include "HugePageMemory.h"

#include <new>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace quorle::cli {

namespace {

// Whole huge pages, asked for as such; null when there are none to ask for.
void* wholeHugePages([[maybe_unused]] size_t bytes) {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    if (bytes < HUGE_PAGE_BYTES) {
        return nullptr;
    }
    const size_t pages = (bytes + HUGE_PAGE_BYTES - 1) / HUGE_PAGE_BYTES;
    void* at = std::aligned_alloc(HUGE_PAGE_BYTES, pages * HUGE_PAGE_BYTES);
    if (at != nullptr) {
        ::madvise(at, pages * HUGE_PAGE_BYTES, MADV_HUGEPAGE);  // plain pages if refused
    }
    return at;
#else
    return nullptr;
#endif
}

}  // namespace

HugePageMemory allocateHugePages(size_t bytes) {
    void* at = wholeHugePages(bytes);
    if (at == nullptr) {
        at = std::malloc(bytes > 0 ? bytes : 1);
    }
    if (at == nullptr) {
        throw std::bad_alloc{};
    }
    return HugePageMemory(static_cast<uint8_t*>(at));
}

}  // namespace quorle::cli

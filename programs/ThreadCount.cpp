/*
 * Derives thread counts from the process's CPU affinity mask, with one as the least result.
 */
#include "ThreadCount.h"

#include <sched.h>

#include <algorithm>

namespace quorle::cli {

unsigned availableProcessors() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (::sched_getaffinity(0, sizeof set, &set) != 0) {
        return 1;
    }
    return static_cast<unsigned>(std::max(CPU_COUNT(&set), 1));
}

unsigned decodingThreads() {
    const unsigned processors = availableProcessors();
    // With these limits 2 processors give 1 thread, 3 give 3 and 12 give 8.
    return processors < LEAST_PAYING_THREADS ? 1 : std::min(processors, MOST_DECODING_THREADS);
}

unsigned encodingThreads() {
    return std::min(availableProcessors(), MOST_ENCODING_THREADS);
}

}  // namespace quorle::cli

/*
 * Takes the thread count from the environment when that gives one, as it stands and with no upper
 * limit; the scheduler is asked only when it gives 0.
 */
#include "DecodingThreads.h"

#include <sched.h>

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <cstring>

namespace quorle::cli {

namespace {

// A value that is not a whole number from 1 on is ignored, as an unset one.
unsigned threadsFromEnvironment() {
    const char* text = std::getenv("QUORLE_THREADS");
    if (text == nullptr) {
        return 0;
    }
    const char* const end = text + std::strlen(text);
    unsigned threads = 0;
    const auto [stop, error] = std::from_chars(text, end, threads);
    // Parsing stops at the first character that does not fit, so "8x" yields 8 with stop short of
    // end, and counts as 0.
    return error == std::errc{} && stop == end ? threads : 0;
}

unsigned availableProcessors() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (::sched_getaffinity(0, sizeof set, &set) != 0) {
        return 1;
    }
    return static_cast<unsigned>(std::max(CPU_COUNT(&set), 1));
}

}  // namespace

unsigned decodingThreads() {
    const unsigned asked = threadsFromEnvironment();
    if (asked > 0) {
        return asked;
    }
    const unsigned processors = availableProcessors();
    // So 2 processors give 1 thread, 3 give 3 and 64 give 8.
    return processors < LEAST_PAYING_THREADS ? 1 : std::min(processors, MOST_DEFAULT_THREADS);
}

}  // namespace quorle::cli

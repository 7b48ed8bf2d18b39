/*
 * Reads the steady clock during static initialization and gives the time since then, cut down to
 * whole milliseconds.
 */
#include "Clock.h"

#include <chrono>

namespace quorle::cli {

namespace {

const auto processStart = std::chrono::steady_clock::now();

}  // namespace

int32_t elapsedMilliseconds() {
    const auto elapsed = std::chrono::steady_clock::now() - processStart;
    return static_cast<int32_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count());
}

}  // namespace quorle::cli

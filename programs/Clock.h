// Elapsed real time, in whole milliseconds since the process started.
#pragma once

#include <cstdint>

namespace quorle::cli {

int32_t elapsedMilliseconds();

}  // namespace quorle::cli

// Elapsed real time, in whole milliseconds since the process started.
#pragma once

#include <cstdint>

int32_t elapsedMilliseconds();

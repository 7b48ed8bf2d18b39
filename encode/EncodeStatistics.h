// The report of a complete encoding on standard output.
#pragma once

#include <cstdint>

// Four lines: bytes in, bytes out, the seconds the coding took (both passes),
// and the rate at which the input was coded ("?" when no time was measured).
void reportEncodeStatistics(int32_t elapsedMilliseconds, int64_t inputBytes, int64_t outputBytes);

// The report of a complete run, on standard output unless a stream is given.
#pragma once

#include <cstdint>
#include <cstdio>

namespace quorle::cli {

// Four lines: bytes in, bytes out (-1 when the output failed), the seconds the
// decoding took, and the output rate ("?" when no time was measured).
void reportStatistics(int32_t elapsedMilliseconds, int64_t inputBytes, int64_t outputBytes);

// The same four lines with the rate taken over `ratedBytes` instead, on
// `stream`: standard error when the output is standard output itself, where
// the report would be mixed into the data.
void reportStatistics(std::FILE* stream, int32_t elapsedMilliseconds, int64_t inputBytes,
                      int64_t outputBytes, int64_t ratedBytes);

}  // namespace quorle::cli

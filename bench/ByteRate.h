// The benchmarks' rate in decimal units (G/s is 10^9 bytes a second), as the
// rates of compression tools are quoted; Google Benchmark's own byte rate,
// SetBytesProcessed, counts in powers of 1024.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdint>

namespace quorle::detail {

inline void setByteRate(benchmark::State& state, int64_t bytes) {
    state.counters["bytes_per_second"] = benchmark::Counter(
        static_cast<double>(bytes), benchmark::Counter::kIsRate, benchmark::Counter::kIs1000);
}

}  // namespace quorle::detail

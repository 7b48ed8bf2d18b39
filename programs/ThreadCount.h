// How many threads a program works on: as many as the processors the process
// may run on (its CPU affinity, which `taskset` sets), up to the point where
// more stop paying. Nothing else chooses it: no option, no environment
// variable.
#pragma once

namespace quorle::cli {

// The processors this process may run on; 1 when that cannot be asked.
unsigned availableProcessors();

// quorle's decoding threads: the processors, at most 8 (the one thread that
// reads, joins the chunks and hands the output over becomes the limit
// first). Two are no faster than one (measured: the same on 128 MiB of text,
// slower on 32 MiB), so two processors get one thread.
inline constexpr unsigned MOST_DECODING_THREADS = 8;
inline constexpr unsigned LEAST_PAYING_THREADS = 3;
unsigned decodingThreads();

// quorle-encode's coding threads: the processors, at most 8 (past that many
// coders, reading the input and writing the output are the limit).
inline constexpr unsigned MOST_ENCODING_THREADS = 8;
unsigned encodingThreads();

}  // namespace quorle::cli

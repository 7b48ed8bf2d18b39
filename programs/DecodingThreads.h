// How many threads quorle decodes on: QUORLE_THREADS when it holds a whole
// number from 1 on, else the processors this process may run on, up to the
// point where more stop paying (a writer, the input and the memory become
// the limit first).
#pragma once

namespace quorle::cli {

inline constexpr unsigned MOST_DEFAULT_THREADS = 8;

unsigned decodingThreads();

}  // namespace quorle::cli

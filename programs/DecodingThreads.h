// How many threads quorle decodes on: QUORLE_THREADS when it holds a whole
// number from 1 on, else the processors this process may run on, up to the
// point where more stop paying (the one thread that reads, joins the chunks
// and hands the output over becomes the limit first). Two are no faster than
// one (measured: the same on 128 MiB of text, slower on 32 MiB), so two
// processors get one thread.
#pragma once

namespace quorle::cli {

inline constexpr unsigned MOST_DEFAULT_THREADS = 8;
inline constexpr unsigned LEAST_PAYING_THREADS = 3;

unsigned decodingThreads();

}  // namespace quorle::cli

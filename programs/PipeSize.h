// A pipe holds 64 KiB by default: a fast writer and a fast reader then take
// turns, a wake-up every 64 KiB. Enlarged, each side does more per turn.
#pragma once

namespace quorle::cli {

inline constexpr int PIPE_BYTES = 1 << 20;

// Enlarges the pipe open on `fd` to PIPE_BYTES where the system allows; any
// other file, or a system that refuses, is left as it is.
void enlargePipe(int fd);

}  // namespace quorle::cli

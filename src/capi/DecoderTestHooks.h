// What tests may set on a decoder of the C interface, in builds with
// QUORLE_TEST_HOOKS.
#pragma once

#include "decode/ParallelDecode.h"
#include "quorle/quorle.h"

#ifdef QUORLE_TEST_HOOKS
namespace quorle::detail {

// The layout `decoder` uses on several threads for a body of any size, small
// chunks and windows included; null for the usual one.
void setTestChunkLayout(quorle_decoder* decoder, const ChunkLayout* layout);
// Returns once every thread `decoder` keeps has started.
void waitForTestWorkers(quorle_decoder* decoder);

}  // namespace quorle::detail
#endif

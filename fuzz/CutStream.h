// Streaming decoding with its input and output cut at points drawn from two
// seed bytes of the fuzz input: the sizes of the input pieces and of the
// output room, from 1 byte up to a few KiB.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "DecodeOutcome.h"
#include "quorle/quorle.h"

namespace quorle::fuzz {

// Feeds `coded` to `decoder` (reset first) with quorle_decoder_run until it
// is done or fails; aborts when a status leaves room or input unused.
Outcome decodeCut(quorle_decoder* decoder, std::span<const uint8_t> coded, uint8_t inSeed,
                  uint8_t outSeed);

}  // namespace quorle::fuzz

// Decodes a coded file held in memory with the library's decoders, as the
// program would or in a way of the test's choosing (which body decoder, the
// size of the reads and of the output buffer), and keeps what came out: the
// bytes written, the error and the input taken. The tree walk so run is the
// reference every decoder is checked against.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <ostream>
#include <vector>

#include "decode/FileDecoder.h"
#include "decode/TableDecoder.h"
#include "quorle/quorle.h"

namespace quorle::detail {

struct DecodeOutcome {
    std::vector<uint8_t> output;
    int error = QUORLE_ERROR_NONE;
    size_t consumed = 0;  // up to the byte holding the last bit read

    bool operator==(const DecodeOutcome&) const = default;
};

std::ostream& operator<<(std::ostream& os, const DecodeOutcome& outcome);

struct MemoryDecoding {
    BodyDecoder decoder = BodyDecoder::LANES;
    std::optional<LaneLayout> lanes{};  // the lanes' layout, for LANES, instead of the program's
    size_t chunk = SIZE_MAX;            // the largest read the source gives
    bool sizeKnown = true;              // whether the source tells its size, as a file does
    size_t outputCapacity = 256 * 1024;
};

DecodeOutcome decodeInMemory(const std::vector<uint8_t>& coded, const MemoryDecoding& how = {});

// The tree walk, from a source of unknown size.
DecodeOutcome referenceDecode(const std::vector<uint8_t>& coded);

// What the program's decoding gives: the bytes, and the error's code if it failed.
struct DecodeResult {
    std::vector<uint8_t> output;
    std::optional<int32_t> error;  // the decode error's code; empty on success

    bool operator==(const DecodeResult&) const = default;
};

DecodeResult decodeBytes(const std::vector<uint8_t>& coded);

}  // namespace quorle::detail

// The reference every decoder is checked against: the header, the rebuilt
// tree and the walk one bit at a time, with the bytes, the error and the
// input consumed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <ostream>
#include <vector>

#include "quorle/quorle.h"

namespace quorle::detail {

struct DecodeOutcome {
    std::vector<uint8_t> output;
    int error = QUORLE_ERROR_NONE;
    size_t consumed = 0;  // up to the byte holding the last bit read

    bool operator==(const DecodeOutcome&) const = default;
};

std::ostream& operator<<(std::ostream& os, const DecodeOutcome& outcome);

DecodeOutcome referenceDecode(const std::vector<uint8_t>& coded);

}  // namespace quorle::detail

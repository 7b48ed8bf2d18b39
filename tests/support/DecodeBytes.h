// Decodes a coded file held in memory, as the program would, and keeps what
// came out: the bytes written and the error code, if the decoding failed.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace quorle::detail {

struct DecodeResult {
    std::vector<uint8_t> output;
    std::optional<int32_t> error;  // the decode error's code; empty on success

    bool operator==(const DecodeResult&) const = default;
};

DecodeResult decodeBytes(const std::vector<uint8_t>& coded);

}  // namespace quorle::detail

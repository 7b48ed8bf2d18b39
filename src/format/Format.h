// The coded format's constants, shared by the decoder, the encoder and the
// listing: the header's flag bits, the end-of-data leaf's symbol, the leaf
// list's capacities and the two error codes of the data.
#pragma once

#include <cstdint>

namespace quorle::detail {

// Flag bits of the header's first byte; the upper four bits are ignored.
inline constexpr uint8_t LONG_LENGTHS = 0x01;   // code lengths are 16 bits, not 8
inline constexpr uint8_t LONG_COUNT = 0x02;     // the symbol count is 16 bits, not 8
inline constexpr uint8_t TRAILING_BYTE = 0x04;  // a byte appended after the last symbol
inline constexpr uint8_t WIDE_SYMBOLS = 0x08;   // 16-bit symbols, written low byte first

inline constexpr int32_t END_SYMBOL = -1;  // the end-of-data leaf's symbol

// One slot per possible symbol value plus one for the end-of-data leaf.
inline constexpr int32_t NARROW_LEAF_CAPACITY = 257;
inline constexpr int32_t WIDE_LEAF_CAPACITY = 65537;

enum DecodeErrorCode : int32_t {
    INPUT_EXHAUSTED = 0,  // a bit was needed and the input had none left
    NO_SUCH_CODE = 100,   // the header or the tree cannot describe a code
};

}  // namespace quorle::detail

// Inputs for the decoding benchmarks: data of a few typical shapes, made here
// from a fixed seed, and their coded files, made by the library's encoder.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace quorle::detail {

// The shapes: "text" (English-like words with Zipf frequencies), "random"
// (uniform bytes), "skewed" (one byte value at 90%), "binary" (machine-code-
// and record-like bytes: small integers, zero runs, a few frequent opcodes),
// "flat128" (uniform over 128 values: codes of 7 and 8 bits, like "random"'s
// 8 and 9, since the end-of-data code takes one of the longer ones).
const std::vector<std::string>& inputShapes();

// `bytes` bytes of the shape; the same every time for the same arguments.
std::vector<uint8_t> makeOriginal(const std::string& shape, size_t bytes);

// A coded file for `original` under an optimal code of its symbols: its
// bytes, or with `wideSymbols` its 16-bit pairs (low byte first, an odd last
// byte as the trailing byte), plus the end-of-data code.
std::vector<uint8_t> huffmanCoded(const std::vector<uint8_t>& original, bool wideSymbols);

// A coded file of `bytes` bytes uniform over 255 values under a flat code:
// those values and the end-of-data code, all on 8 bits. Such a code never
// resynchronises from a bit inside a code; the encoder never makes one, since
// its end-of-data code is rarer than any byte.
std::vector<uint8_t> flatCoded(size_t bytes);

}  // namespace quorle::detail

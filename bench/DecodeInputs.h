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
// and record-like bytes: small integers, zero runs, a few frequent opcodes).
const std::vector<std::string>& inputShapes();

// `bytes` bytes of the shape; the same every time for the same arguments.
std::vector<uint8_t> makeOriginal(const std::string& shape, size_t bytes);

// A coded file for `original` under an optimal code of its symbols: its
// bytes, or with `wideSymbols` its 16-bit pairs (low byte first, an odd last
// byte as the trailing byte), plus the end-of-data code.
std::vector<uint8_t> huffmanCoded(const std::vector<uint8_t>& original, bool wideSymbols);

}  // namespace quorle::detail

// Generated inputs for the benchmarks: the same bytes for the same size and
// seed, so runs can be compared.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// Words drawn with Zipf-like frequencies from a vocabulary of made-up words,
// with spaces, some punctuation and line breaks: close to prose for a
// byte-wise code (about 4.5 bits a byte).
std::vector<uint8_t> textLikeBytes(size_t size, uint32_t seed = 1);

// Every byte value equally likely: nothing to gain, 8 bits a byte.
std::vector<uint8_t> randomBytes(size_t size, uint32_t seed = 1);

// A few values most of the time, geometric tail: short codes, about 2 bits a byte.
std::vector<uint8_t> skewedBytes(size_t size, uint32_t seed = 1);

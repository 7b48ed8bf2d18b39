// What a decoding of one fuzz input came to, the tree walk's as the
// reference, and the check that another decoding came to the same.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <vector>

#include "quorle/quorle.h"
#include "support/DecodeInMemory.h"

namespace quorle::detail {
class BitInput;
class CodeNode;
class OutputBuffer;
struct CodedHeader;
}  // namespace quorle::detail

namespace quorle::fuzz {

// The bytes written, the data's error code and the input bytes taken, where
// the decoding tells them: what the tests compare too.
using Outcome = detail::DecodeOutcome;

// Decodes `coded` from memory with `decode` into an output buffer of
// `outputCapacity` bytes, by default a small one, so that decoded runs cross
// many flushes; the input taken is the byte that holds the last bit read (all
// of it when the input ran out).
using MemoryDecoder = std::function<void(detail::BitInput&, detail::OutputBuffer&)>;
inline constexpr size_t SMALL_OUTPUT_CAPACITY = 512;
Outcome decodeInMemory(std::span<const uint8_t> coded, const MemoryDecoder& decode,
                       size_t outputCapacity = SMALL_OUTPUT_CAPACITY);

// A header to read `coded` into, one kept for each width of symbol from one
// input to the next, as a decoder keeps its own: a fresh leaf list for 16-bit
// symbols is 512 KiB to clear.
detail::CodedHeader& keptHeader(std::span<const uint8_t> coded);

// A decoder for `coded`, one kept for each width of symbol from one input to
// the next and reset for each, as a caller decoding many files keeps one
// (quorle_decode makes one a call): a fresh one costs its buffers, 512 KiB
// and more, and one whose header changes width its leaf list. Null when
// memory ran out.
quorle_decoder* keptDecoder(std::span<const uint8_t> coded);

// Reads the header from `input` into `header` and rebuilds its tree, as the
// decoder does; `leafCount` gets the leaves the tree took. Throws DecodeError.
std::unique_ptr<detail::CodeNode> readTree(detail::BitInput& input, detail::CodedHeader& header,
                                           int32_t& leafCount);

// The whole of `coded` decoded by `decoder` into a buffer of
// quorle_decode_bound's size; aborts when that is not room enough for a
// decoding without an error.
Outcome decodeWhole(quorle_decoder* decoder, std::span<const uint8_t> coded);

// The plain tree walk over the whole input, one bit per step: what every
// faster way must match.
Outcome treeWalk(std::span<const uint8_t> coded);

// Aborts, naming `what`, when `got` differs from `reference`.
void expectSame(const char* what, const Outcome& got, const Outcome& reference);

}  // namespace quorle::fuzz

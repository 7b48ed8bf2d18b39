// The plain tree walk: one bit at a time from the root of the code tree to a
// leaf, per symbol. The reference that every faster decoder must match byte
// for byte and error for error; the table decoder's fallback when its tables
// cannot be had.
#pragma once

#include "decode/BitInput.h"
#include "decode/OutputBuffer.h"
#include "tree/CodeNode.h"

namespace quorle::detail {

// Decodes the body's codes, up to and including the end-of-data code, into
// `output`; a wide symbol gives two bytes, low first. Writes no trailing byte.
// Throws DecodeError: INPUT_EXHAUSTED when a bit is needed and there is none,
// NO_SUCH_CODE at a step to a node the tree lacks (a null `root` lacks all).
void walkCodes(BitInput& input, const CodeNode* root, bool wideSymbols, OutputBuffer& output);

}  // namespace quorle::detail

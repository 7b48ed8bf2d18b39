// Turns a coded file into its bytes: the header, the tree rebuilt from it, and
// the body decoded up to the end-of-data code.
#pragma once

#include "decode/BitInputFile.h"
#include "decode/CodedHeader.h"
#include "decode/OutputBuffer.h"
#include "tree/CodeNode.h"

namespace quorle::detail {

// How the body is decoded: through lookup tables in several lanes at once,
// through the tables in one lane, or by the plain tree walk, kept as the
// reference and for comparisons. All give the same bytes and errors.
enum class BodyDecoder { LANES, TABLE, TREE_WALK };

// Decodes a whole coded file from its first bit. Throws DecodeError; every
// symbol decoded before the error has been put into `output`.
void decodeStream(BitInputFile& input, OutputBuffer& output,
                  BodyDecoder decoder = BodyDecoder::LANES);

// Decodes the body by walking the tree one bit at a time from the root: the
// reference that any faster decoder must match byte for byte. Writes the
// trailing byte (if the header has one) once the end-of-data leaf is reached.
void decodeByTreeWalk(BitInputFile& input, const CodeNode* root, const CodedHeader& header,
                      OutputBuffer& output);

}  // namespace quorle::detail

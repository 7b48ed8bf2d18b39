// Turns a coded file into its bytes: the header, the tree rebuilt from it, and
// the body decoded up to the end-of-data code, then the trailing byte.
#pragma once

#include <optional>

#include "decode/BitInput.h"
#include "decode/CodedHeader.h"
#include "decode/DecodeTable.h"
#include "decode/OutputBuffer.h"
#include "decode/TableDecoder.h"
#include "tree/CodeNode.h"

namespace quorle::detail {

// How the body is decoded: through lookup tables in several lanes at once,
// through the tables in one lane, or by the plain tree walk, kept as the
// reference and for comparisons. All give the same bytes and errors.
enum class BodyDecoder { LANES, TABLE, TREE_WALK };

// Decodes a whole coded file from its first bit. Throws DecodeError; every
// symbol decoded before the error has been put into `output`.
void decodeFile(BitInput& input, OutputBuffer& output, BodyDecoder decoder = BodyDecoder::LANES);

// Decodes the body: its codes through `table` when there is one (in lanes
// with `lanes`), else by the tree walk from `root`; then, once the end-of-data
// code is reached, the header's trailing byte if it has one. Every way of
// decoding a body ends here, so the trailing byte is written in this one place.
void decodeBody(BitInput& input, const CodedHeader& header, const DecodeTable* table,
                const CodeNode* root, OutputBuffer& output,
                const std::optional<LaneLayout>& lanes = std::nullopt);

// The body by the tree walk alone: the reference.
void decodeByTreeWalk(BitInput& input, const CodeNode* root, const CodedHeader& header,
                      OutputBuffer& output);

// The body through tables built for `root`, or by the tree walk when there
// can be none (no root branch, or no memory for them).
void decodeByTable(BitInput& input, const CodeNode* root, const CodedHeader& header,
                   OutputBuffer& output, const std::optional<LaneLayout>& lanes = std::nullopt);

}  // namespace quorle::detail

// Lists a code tree through listCodes, a subtree at a time, so that the codes
// held at once stay within a budget. A whole listing of the deepest tree a
// header can describe (65536 leaves on a chain 65535 levels deep) holds about
// 2 GB of code strings; listed in slices, it holds at most one slice.
#pragma once

#include <cstdint>
#include <functional>

#include "tree/CodeNode.h"
#include "tree/CodeTable.h"

namespace quorle::detail {

// Receives the entries `first` to `end` - 1 of one slice, in tree order.
using SliceSink = std::function<void(CodeTable& table, int32_t first, int32_t end)>;

// Lists every leaf under `root` from index 0, left to right, handing each
// slice to `sink` before the next is listed. A subtree whose listing fits in
// `budget` bytes is listed by one listCodes call into a table of its own, so
// a tree that fits is a single walk from the root into a single table. Only
// a subtree too large to fit is split, at its children.
void listInSlices(const CodeNode& root, int64_t budget, const SliceSink& sink);

}  // namespace quorle::detail

/*
 * Takes the deepest code and the presence of END_SYMBOL from one pass over the first `leafCount`
 * entries; with none, both keep their defaults.
 */
#include "tree/TreeShape.h"

#include <algorithm>

namespace quorle::detail {

TreeShape shapeOf(const LeafList& leaves, int32_t leafCount) {
    TreeShape shape;
    shape.leafCount = leafCount;
    for (int32_t k = 0; k < leafCount; ++k) {
        shape.deepestCode = std::max(shape.deepestCode, leaves[k].length);
        shape.hasEndLeaf = shape.hasEndLeaf || leaves[k].symbol == END_SYMBOL;
    }
    return shape;
}

}  // namespace quorle::detail

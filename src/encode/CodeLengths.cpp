#include "encode/CodeLengths.h"

#include <algorithm>
#include <cassert>
#include <numeric>

namespace quorle::detail {

// The two-queue construction: the leaves sorted by weight form one queue, the
// merged nodes, made in order of rising weight, the other; each step merges
// the two lightest fronts. Nodes are numbered leaves first, then merged nodes
// in the order they were made, so every node's parent has a higher number and
// the depths follow in one sweep down from the root.
std::vector<int32_t> codeLengths(const std::vector<uint64_t>& weights) {
    const size_t leafCount = weights.size();
    assert(leafCount >= 2);
    std::vector<size_t> order(leafCount);  // leaf numbers, lightest first
    std::iota(order.begin(), order.end(), size_t{0});
    std::stable_sort(order.begin(), order.end(),
                     [&](size_t a, size_t b) { return weights[a] < weights[b]; });

    const size_t nodeCount = 2 * leafCount - 1;
    std::vector<uint64_t> weight(nodeCount);  // by node number
    std::vector<size_t> parent(nodeCount, 0);
    for (size_t i = 0; i < leafCount; ++i) {
        weight[i] = weights[order[i]];
    }
    size_t nextLeaf = 0;            // front of the leaf queue
    size_t nextMerged = leafCount;  // front of the merged queue
    auto takeLightest = [&](size_t made) {
        if (nextLeaf < leafCount &&
            (nextMerged == made || weight[nextLeaf] <= weight[nextMerged])) {
            return nextLeaf++;
        }
        return nextMerged++;
    };
    for (size_t made = leafCount; made < nodeCount; ++made) {
        const size_t first = takeLightest(made);
        const size_t second = takeLightest(made);
        weight[made] = weight[first] + weight[second];
        parent[first] = made;
        parent[second] = made;
    }

    std::vector<int32_t> depth(nodeCount, 0);
    for (size_t node = nodeCount - 1; node-- > 0;) {
        depth[node] = depth[parent[node]] + 1;
    }
    std::vector<int32_t> lengths(leafCount);
    for (size_t i = 0; i < leafCount; ++i) {
        lengths[order[i]] = depth[i];
    }
    return lengths;
}

}  // namespace quorle::detail

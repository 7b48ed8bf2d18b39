// Random code trees and coded files over them, for tests that compare
// decoders: trees of every shape, bodies cut anywhere, garbage bodies.
#pragma once

#include <cstdint>
#include <random>
#include <vector>

#include "support/CodedFile.h"

namespace quorle::detail {

using Random = std::mt19937_64;

int64_t uniform(Random& random, int64_t low, int64_t high);
bool chance(Random& random, double p);
std::vector<uint8_t> randomBytes(Random& random, size_t count);

// Leaf depths of a random full binary tree with `leaves` leaves, left to
// right, none deeper than `maxDepth`. A chain-growing tree keeps splitting
// near its last split, which makes long thin paths and very long codes.
std::vector<int32_t> randomDepths(Random& random, int32_t leaves, int32_t maxDepth, bool chains);

struct RandomCode {
    CodedLayout layout;
    std::vector<int32_t> symbols;  // the leaves' symbols that are not the end leaf
    bool hasEnd = true;
};

// A header over a random tree: random flags (as far as the tree fits them),
// random distinct symbols, and the end leaf at a random place or left out of
// the tree (its entry then follows the leaves that already complete it).
RandomCode randomCode(Random& random, bool wide, int32_t maxLeaves);

// A coded file: the header, then either up to `maxCodes` symbols drawn from a
// few of the leaves (and the end code) or garbage bits; cut at a random byte,
// or not.
std::vector<uint8_t> randomFile(Random& random, const RandomCode& code, int64_t maxCodes = 800);

// A whole coded file: `count` symbols drawn evenly from the leaves of a
// random tree of `leaves` leaves (codes of many lengths), then the end code.
std::vector<uint8_t> wholeRandomFile(Random& random, int32_t leaves, size_t count);

}  // namespace quorle::detail

// The code of every leaf of a canonical layout. Reading the leaves from left
// to right, each code is the previous one plus one, followed by as many zero
// bits as the length grows: the path to the next leaf of a full tree whose
// depths never fall.
//
// The codes are made one at a time in one running number, not one array a
// leaf: a coder needs most of them only as a 64-bit value, and the words of
// the few longer ones.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "format/LeafList.h"

namespace quorle::detail {

struct LeafCode {
    int32_t symbol = 0;
    int32_t length = 0;
    // The code as a number of `length` bits, in 32-bit words, least
    // significant word first: one or two words for any code of real data,
    // more only for lengths past 64.
    std::vector<uint32_t> words;

    // The code as one number; only for lengths up to 64.
    uint64_t value() const;
};

// The codes of `leaves`, which must be in canonical order (lengths not
// falling), from the first leaf on: `next` moves to each in turn.
class CanonicalCodeRun {
  public:
    explicit CanonicalCodeRun(const std::vector<LeafEntry>& leaves) : leaves(leaves) {}

    // Moves to the next leaf's code; false once past the last leaf.
    bool next();

    int32_t symbol() const { return leaves[index - 1].symbol; }
    int32_t length() const { return current.length; }
    // The code as one number; only for lengths up to 64.
    uint64_t value() const { return current.value(); }
    // The whole code, words and all.
    const LeafCode& code() const { return current; }

  private:
    void extend(int32_t newLength);

    const std::vector<LeafEntry>& leaves;
    size_t index = 0;  // leaves passed
    LeafCode current;
};

}  // namespace quorle::detail

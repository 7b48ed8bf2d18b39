// A checksum of the bytes one pass of the encoder reads, to tell whether the
// second pass read the same bytes as the first. The symbol counts alone miss
// an input whose bytes moved but kept their number ("aaaabbbb" read back as
// "bbbbaaaa"): the coded file would then hold the second pass's bytes under
// a code made for the first, and a file that changed while it was coded
// must never pass for one that did not.
//
// Each block is summed in four lanes of 64-bit words, every lane keeping the
// sum of its words and the sum of those sums (Fletcher's checksum, modulo
// 2^64), so that a word moved within the block changes the second sum; the
// block's sums are then mixed with its index and its length. The blocks'
// values are added up, so that blocks checked on several threads may come in
// any order: each pass must only cut the input into the same blocks.
#pragma once

#include <cstdint>
#include <span>

namespace quorle::detail {

class PassChecksum {
  public:
    // Adds block `index` of the pass.
    void add(uint64_t index, std::span<const uint8_t> block);

    // Adds the blocks another checksum of the same pass took.
    void add(const PassChecksum& other) { sum += other.sum; }

    uint64_t value() const { return sum; }

  private:
    uint64_t sum = 0;
};

}  // namespace quorle::detail

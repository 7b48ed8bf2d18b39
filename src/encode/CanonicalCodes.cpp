/*
 * Steps through canonical codes in one multi-word number, changed in place. next() adds one to the
 * code, then extend() shifts it left to the next leaf's length. The first code skips the addition
 * and is all zeros.
 */
#include "encode/CanonicalCodes.h"

#include <cassert>

namespace quorle::detail {

uint64_t LeafCode::value() const {
    assert(length <= 64);
    uint64_t result = words.empty() ? 0 : words[0];
    if (words.size() > 1) {
        result |= static_cast<uint64_t>(words[1]) << 32;
    }
    return result;
}

bool CanonicalCodeRun::next() {
    if (index == leaves.size()) {
        return false;
    }
    if (index > 0) {  // plus one
        // The carry moves up a word only when the one below wraps to zero.
        for (uint32_t& word : current.words) {
            if (++word != 0) {
                break;
            }
        }
    }
    assert(leaves[index].length >= current.length);
    // For lengths 1 and 3, code 0 becomes 1, then 100 in binary.
    extend(leaves[index].length);
    current.symbol = leaves[index].symbol;
    ++index;
    return true;
}

// Appends zero bits at the low end, growing the code to `newLength` bits.
void CanonicalCodeRun::extend(int32_t newLength) {
    std::vector<uint32_t>& words = current.words;
    const int32_t bits = newLength - current.length;
    current.length = newLength;
    words.resize(static_cast<size_t>(newLength + 31) / 32, 0);
    const int32_t wordShift = bits / 32;
    const int32_t bitShift = bits % 32;
    const auto size = static_cast<int32_t>(words.size());
    // From the top word down, since each word is made from itself or lower ones, which must still
    // hold their old values.
    for (int32_t i = size - 1; i >= 0; --i) {
        const int32_t from = i - wordShift;
        uint64_t high = from >= 0 ? words[static_cast<size_t>(from)] : 0;
        uint64_t low = from >= 1 ? words[static_cast<size_t>(from - 1)] : 0;
        words[static_cast<size_t>(i)] =
            static_cast<uint32_t>(((high << 32 | low) << bitShift) >> 32);
    }
}

}  // namespace quorle::detail

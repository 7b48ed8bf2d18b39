#include "encode/CanonicalCodes.h"

#include <cassert>

namespace quorle::detail {

namespace {

// A code as a growing number of 32-bit words, least significant first.
class RunningCode {
  public:
    void increment() {
        for (uint32_t& word : words) {
            if (++word != 0) {
                return;
            }
        }
    }

    // Appends `bits` zero bits at the low end, growing to `newLength` bits.
    void extend(int32_t newLength, int32_t bits) {
        words.resize(static_cast<size_t>(newLength + 31) / 32, 0);
        const int32_t wordShift = bits / 32;
        const int32_t bitShift = bits % 32;
        const auto size = static_cast<int32_t>(words.size());
        for (int32_t i = size - 1; i >= 0; --i) {
            const int32_t from = i - wordShift;
            uint64_t high = from >= 0 ? words[static_cast<size_t>(from)] : 0;
            uint64_t low = from >= 1 ? words[static_cast<size_t>(from - 1)] : 0;
            words[static_cast<size_t>(i)] =
                static_cast<uint32_t>(((high << 32 | low) << bitShift) >> 32);
        }
    }

    std::vector<uint32_t> words;
};

}  // namespace

uint64_t LeafCode::value() const {
    assert(length <= 64);
    uint64_t result = words.empty() ? 0 : words[0];
    if (words.size() > 1) {
        result |= static_cast<uint64_t>(words[1]) << 32;
    }
    return result;
}

std::vector<LeafCode> canonicalCodes(const std::vector<LeafEntry>& leaves) {
    std::vector<LeafCode> codes;
    codes.reserve(leaves.size());
    RunningCode code;
    int32_t length = 0;
    for (size_t i = 0; i < leaves.size(); ++i) {
        if (i > 0) {
            code.increment();
        }
        assert(leaves[i].length >= length);
        code.extend(leaves[i].length, leaves[i].length - length);
        length = leaves[i].length;
        codes.push_back({leaves[i].symbol, length, code.words});
    }
    return codes;
}

}  // namespace quorle::detail

#include "encode/PassChecksum.h"

#include <array>
#include <cstring>

namespace quorle::detail {

namespace {

constexpr size_t LANES = 4;
constexpr size_t STRIPE_BYTES = LANES * sizeof(uint64_t);

// The finaliser of MurmurHash3: every bit of the input moves about half the
// bits of the output.
uint64_t mix(uint64_t value) {
    value ^= value >> 33;
    value *= 0xff51afd7ed558ccdULL;
    value ^= value >> 33;
    value *= 0xc4ceb9fe1a85ec53ULL;
    value ^= value >> 33;
    return value;
}

struct LaneSums {
    std::array<uint64_t, LANES> words{};  // the sum of each lane's words
    std::array<uint64_t, LANES> sums{};   // the sum of those running sums

    void addStripe(const uint8_t* p) {
        for (size_t k = 0; k < LANES; ++k) {
            uint64_t word = 0;
            std::memcpy(&word, p + k * sizeof word, sizeof word);
            words[k] += word;
            sums[k] += words[k];
        }
    }
};

}  // namespace

void PassChecksum::add(uint64_t index, std::span<const uint8_t> block) {
    LaneSums lanes;
    const uint8_t* p = block.data();
    size_t left = block.size();
    for (; left >= STRIPE_BYTES; left -= STRIPE_BYTES, p += STRIPE_BYTES) {
        lanes.addStripe(p);
    }
    if (left > 0) {  // the last bytes, with zeros after them; the length tells them apart
        std::array<uint8_t, STRIPE_BYTES> last{};
        std::memcpy(last.data(), p, left);
        lanes.addStripe(last.data());
    }
    uint64_t value = mix(block.size() ^ mix(index + 1));
    for (size_t k = 0; k < LANES; ++k) {
        value = mix(value ^ lanes.words[k]);
        value = mix(value ^ lanes.sums[k]);
    }
    sum += value;
}

}  // namespace quorle::detail

#include "CutStream.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace quorle::fuzz {

namespace {

// Input pieces a run is cut into, about, at most. A piece that ends inside a
// code costs the decoder an exception to suspend on, which takes longer than
// decoding a fuzz-sized body; cuts anywhere, of any size, still come, since
// the seeds and the input's size move them.
constexpr size_t MOST_PIECES = 32;

// Sizes from 1 up to about 2^(seed % 13), or up to `least` when that is
// more, drawn by a small generator.
class Sizes {
  public:
    explicit Sizes(uint8_t seed, size_t least = 1)
        : state(seed * 2654435761u + 1), limit(std::max(size_t{1} << (seed % 13), least)) {}
    size_t next() {
        state = state * 1103515245u + 12345u;
        return 1 + (state >> 8) % limit;
    }

  private:
    uint32_t state;
    size_t limit;
};

}  // namespace

Outcome decodeCut(quorle_decoder* decoder, std::span<const uint8_t> coded, uint8_t inSeed,
                  uint8_t outSeed) {
    quorle_decoder_reset(decoder);
    Sizes chunks(inSeed, 2 * coded.size() / MOST_PIECES);
    Sizes rooms(outSeed);
    Outcome outcome;
    std::vector<uint8_t> space;
    const size_t size = coded.size();
    quorle_in_buffer in{coded.data(), std::min(size, chunks.next()), 0};
    for (;;) {
        space.resize(rooms.next());
        quorle_out_buffer out{space.data(), space.size(), 0};
        const int last = in.size == size;
        const quorle_status status = quorle_decoder_run(decoder, &out, &in, last);
        outcome.output.insert(outcome.output.end(), space.begin(),
                              space.begin() + static_cast<long>(out.pos));
        if (status == QUORLE_OK || status == QUORLE_ERROR) {
            break;
        }
        const bool stuck = status == QUORLE_NEED_OUTPUT
                               ? out.pos != out.size
                               : status != QUORLE_NEED_INPUT || in.pos != in.size || last;
        if (stuck) {
            std::fprintf(stderr, "streaming: status %d with room or input left\n", status);
            std::abort();
        }
        if (status == QUORLE_NEED_INPUT) {
            in.size = std::min(size, in.size + chunks.next());
        }
    }
    outcome.error = quorle_decoder_error(decoder);
    outcome.consumed = in.pos;
    return outcome;
}

}  // namespace quorle::fuzz

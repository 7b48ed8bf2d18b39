// The lanes run in turns of a round each (a refill and up to a refill's worth
// of lookups): first while the speculative lanes mark their first entries,
// then, for as long as every lane takes plain codes, all of them lookup by
// lookup in one loop, and at last each lane still running in turn. Outside
// that one loop a lane keeps its own bit buffer, refilled the branchless way,
// as the single-lane loop does.
#include "decode/DecodeLanes.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstring>

#include "decode/LookupKernel.h"

namespace quorle::detail {

namespace {

// A lane as it runs: its bit window and its output.
struct LaneState : BitWindow {
    Lane* lane = nullptr;
    size_t lastByte = 0;         // no round refills from a byte past this one
    uint8_t* next = nullptr;     // the next output byte
    uint8_t* outStop = nullptr;  // no round starts past this output byte
    LaneMark* mark = nullptr;    // where the next mark goes
    LaneMark* markEnd = nullptr;
    bool running = true;
    bool speculative = false;

    size_t outOffset() const { return static_cast<size_t>(next - lane->output); }
};

template <class Shape, KernelBuild BUILD, bool WIDE>
class LaneKernel {
  public:
    static constexpr int32_t ROOT_BITS = Shape::ROOT_BITS;
    static constexpr size_t LANES = laneCount(WIDE);
    static constexpr uint32_t LOOKUPS = lookupsPerRefill<Shape>();
    // The most bits and output bytes a round of all lanes together takes:
    // there, every lookup may take a long code.
    static constexpr uint64_t TOGETHER_ROUND_BITS = LOOKUPS * Shape::LONG_CODE_BITS;
    static constexpr size_t TOGETHER_ROUND_OUTPUT = LOOKUPS * Shape::PACKED_BYTES;
    // A lane's last round starts within the byte its part ends in.
    static_assert(7 + TOGETHER_ROUND_BITS <= LANE_OVERRUN_BITS);
    // A round's bits come from one load, taken at any bit of its first byte.
    static_assert(LOOKUPS * ROOT_BITS <= 64 - 7);
    // A long code's bits are loaded afresh at its first byte, and the bits
    // after it at its last: that many bytes on at most.
    static constexpr size_t LONG_CODE_BYTES = (7 + Shape::LONG_CODE_BITS) / 8;
    // A refill leaves bits for a long code.
    static_assert(Shape::LONG_CODE_BITS <= REFILL_BITS);

    LaneKernel(const DecodeTable& table, const uint8_t* data, size_t end)
        : entries(table.entries()),
          nodes(table.nodes()),
          data(data),
          end(end),
          lastLoad(end - LOAD_BYTES),
          wide(table.wideSymbols()) {}

    void start(LaneState& s) const { restart(s, s.lane->start); }

    // Puts the lane at bit `at` (at most the block's last bit plus one), with
    // the rest of that byte, if any, in its bit buffer: the next round
    // refills it, if it may.
    void restart(LaneState& s, uint64_t at) const {
        const auto skipped = static_cast<uint32_t>(at % 8);
        s.byte = static_cast<size_t>(at / 8);
        s.bits = 0;
        s.count = 0;
        if (skipped != 0) {
            s.bits = (static_cast<uint64_t>(data[s.byte]) << 56) << skipped;
            s.count = 8 - skipped;
            ++s.byte;
        }
    }

    // One round; false when the lane stops, standing at the start of the
    // entry it did not take.
    template <bool MARK>
    bool round(LaneState& s) const {
        if (!canRound(s)) {
            return false;
        }
        s.refill(data);
        return rest<MARK>(s, 0);
    }

    // Every lane a lookup in turn, while every lane takes plain codes: the
    // lanes' lookups are then independent instructions side by side. Here a
    // lane is only its window and its output; each round loads its window
    // afresh, marked (markedBitsAt), from the byte its marker has reached, so
    // that a lookup only shifts the window and no position is counted, which
    // leaves enough registers for all lanes. Returns when a lane is near the
    // end of its part or meets anything but plain codes.
    //
    // The codes of 16-bit symbols are mostly longer than the first level: a
    // long code would find its position from the marker and load a marked
    // window afresh, so there each lookup adds its length to the lane's
    // position instead, and the windows are plain.
    static constexpr bool MARKED = !lanesCountPositions(WIDE);

    // Whether only a round's first lookup tests its entry. Any other kind of
    // entry takes no bits and outputs no byte (its count is 0), so a lane
    // that meets one stands on it for the rest of the round, and the next
    // round's first lookup takes it. Codes longer than the first level are
    // then cheap where they are rare: with 8-bit symbols at most 256 of them,
    // each at most 2^-(ROOT_BITS + 1) of the lookups. With 16-bit symbols
    // most lookups may meet one, and every lookup tests its entry.
    static constexpr bool UNTESTED = MARKED;

    // `roundsTaken` counts the rounds taken together, for the checkpoints. It, the
    // table and the input are copied into locals: the byte stores may, for
    // all the compiler knows, change anything reached through a pointer or
    // a reference, which it would then load again after every store.
    void together(std::array<LaneState, LANES>& states, uint32_t& roundsTaken) const {
        // A round's lookups come from one marked load.
        static_assert(LOOKUPS * ROOT_BITS <= MARKED_BITS);
        const DecodeEntry* const table = entries;
        const uint8_t* const input = data;
        const size_t lastStart = lastLoad;
        uint64_t at[LANES];  // where each lane stands between rounds
        uint8_t* next[LANES];
        for (size_t k = 0; k < LANES; ++k) {
            at[k] = states[k].position();
            next[k] = states[k].next;
        }
        uint32_t rounds = roundsTaken;
        size_t round = 0;  // rounds of the current run taken
        for (;;) {
            const size_t safe = safeRounds(states, at, next);
            if (safe == 0) {
                break;
            }
            // Runs of rounds up to the next checkpoint, which is then taken
            // between two runs rather than tested for every round.
            for (size_t left = safe; left > 0;) {
                if (rounds % CHECKPOINT_ROUNDS == 0) {
                    checkpoint(states, at, next);
                }
                const size_t run =
                    std::min<size_t>(left, CHECKPOINT_ROUNDS - rounds % CHECKPOINT_ROUNDS);
                // A marked window and the byte it was loaded at; a plain one
                // and the lane's position, counted.
                const uint8_t* from[LANES];
                uint64_t bits[LANES];
                for (size_t k = 0; k < LANES; ++k) {
                    place(input, from[k], bits[k], at[k]);
                }
                for (round = 0; round < run; ++round) {
#pragma GCC unroll 8
                    for (size_t k = 0; k < LANES; ++k) {
                        refill(input, from[k], bits[k], at[k]);
                    }
                    uint64_t indexShift = 64 - ROOT_BITS;
                    if constexpr (BUILD == KernelBuild::BMI2) {
                        // The count in a register: BMI2 then shifts each window
                        // into an index in one instruction that leaves the window
                        // as it was, where a constant count shifts a copy of it.
                        __asm__("" : "+r"(indexShift));
                    }
#pragma GCC unroll 8
                    for (uint32_t lookup = 0; lookup < LOOKUPS; ++lookup) {
#pragma GCC unroll 8
                        for (size_t k = 0; k < LANES; ++k) {
                            // Each field is a load of its own: loads are to
                            // spare here, shifts are not (see putEntry).
                            const uint64_t index = bits[k] >> indexShift;
                            const uint32_t count = table[index].count;
                            if ((UNTESTED && lookup > 0) || count != 0) [[likely]] {
                                const uint32_t taken =
                                    putEntryAt<Shape>(next[k], table, index, count);
                                bits[k] <<= taken;
                                if constexpr (!MARKED) {
                                    at[k] += taken;
                                }
                                continue;
                            }
                            const DecodeEntry& first = table[unshared(index)];
                            // A long code: the second level, its bits still in the
                            // window in a round's first lookups, loaded afresh in
                            // later ones, and the window loaded afresh after it.
                            uint64_t here = position(input, from[k], bits[k], at[k]);
                            if (first.kind() != EntryKind::SUBTABLE ||
                                here / 8 + LONG_CODE_BYTES > lastStart) {
                                stand(input, at, from, bits);
                                goto unusual;
                            }
                            const bool inWindow =
                                lookup * ROOT_BITS + Shape::LONG_CODE_BITS <= MARKED_BITS;
                            const DecodeEntry* entry = &secondLevel(
                                table, first, inWindow ? bits[k] : bitsAt(input, here), ROOT_BITS);
                            if (!entry->holdsSymbols()) {
                                stand(input, at, from, bits);
                                goto unusual;
                            }
                            here += ROOT_BITS + putEntry<Shape>(next[k], *entry);
                            at[k] = here;
                            place(input, from[k], bits[k], here);
                            refill(input, from[k], bits[k], at[k]);
                        }
                    }
                }
                stand(input, at, from, bits);
                rounds += static_cast<uint32_t>(run);
                left -= run;
            }
        }
        round = 0;
    unusual:
        roundsTaken = rounds + static_cast<uint32_t>(round);
        for (size_t k = 0; k < LANES; ++k) {
            restart(states[k], at[k]);
            states[k].next = next[k];
        }
    }

  private:
    static bool canRound(const LaneState& s) {
        return s.byte <= s.lastByte && s.next <= s.outStop;
    }

    // Rounds that every lane can take together before its next limit.
    static size_t safeRounds(const std::array<LaneState, LANES>& states,
                             const uint64_t (&at)[LANES], uint8_t* const (&next)[LANES]) {
        size_t safe = SIZE_MAX;
        for (size_t k = 0; k < LANES; ++k) {
            const uint64_t lastBit = states[k].lastByte * 8 + 7;
            if (at[k] > lastBit || next[k] > states[k].outStop) {
                return 0;
            }
            const auto bitRounds = static_cast<size_t>((lastBit - at[k]) / TOGETHER_ROUND_BITS);
            const auto outRounds =
                static_cast<size_t>(states[k].outStop - next[k]) / TOGETHER_ROUND_OUTPUT;
            safe = std::min({safe, bitRounds + 1, outRounds + 1});
        }
        return safe;
    }

    static void checkpoint(std::array<LaneState, LANES>& states, const uint64_t (&at)[LANES],
                           uint8_t* const (&next)[LANES]) {
        for (size_t k = 0; k < LANES; ++k) {
            if (states[k].speculative) {
                Lane& lane = *states[k].lane;
                lane.checkpoints.push_back({at[k], static_cast<size_t>(next[k] - lane.output)});
            }
        }
    }

    // A lane's window before its first refill at bit `at`: marked, a marker
    // alone, the bits to its right being the bits of `from` to skip; plain,
    // nothing, as the position is counted.
    static void place(const uint8_t* input, const uint8_t*& from, uint64_t& bits, uint64_t at) {
        if constexpr (MARKED) {
            from = input + at / 8;
            bits = uint64_t{1} << (at % 8);
        } else {
            from = nullptr;
            bits = 0;
        }
    }

    // Loads a round's window. A marked one moves on by the bits its marker
    // has moved since it was loaded: no position is kept, and the load waits
    // only for the count of the marker's trailing zeros.
    static void refill(const uint8_t* input, const uint8_t*& from, uint64_t& bits, uint64_t at) {
        if constexpr (MARKED) {
            const uint64_t moved = markerMoved(bits);
            bits = markedBitsAt(from, moved);
            from += moved / 8;
        } else {
            bits = bitsAt(input, at);
        }
    }

    // How far a marked window's marker has moved: its trailing zeros. The
    // BMI2 build's `tzcnt` writes them over the window itself, which the
    // refill replaces; the compiler's own count clears a register first,
    // against a false dependency some Intel cores have on its destination.
    static uint64_t markerMoved(uint64_t window) {
        if constexpr (BUILD == KernelBuild::BMI2) {
            __asm__("tzcnt %0, %0" : "+r"(window));
            return window;
        } else {
            return static_cast<uint64_t>(__builtin_ctzll(window));
        }
    }

    // The bit a lane's window stands at.
    static uint64_t position(const uint8_t* input, const uint8_t* from, uint64_t bits,
                             uint64_t at) {
        if constexpr (MARKED) {
            return markedPosition(static_cast<uint64_t>(from - input) * 8, bits);
        } else {
            return at;
        }
    }

    // Where each lane's window stands.
    static void stand(const uint8_t* input, uint64_t (&at)[LANES],
                      const uint8_t* const (&from)[LANES], const uint64_t (&bits)[LANES]) {
        for (size_t k = 0; k < LANES; ++k) {
            at[k] = position(input, from[k], bits[k], at[k]);
        }
    }

    // The lookups of a round from `from` on, after its refill.
    template <bool MARK>
    bool rest(LaneState& s, uint32_t from) const {
        for (uint32_t lookup = from; lookup < LOOKUPS; ++lookup) {
            if constexpr (MARK) {
                if (s.mark != s.markEnd) {
                    *s.mark++ = {s.position(), s.outOffset()};
                }
            }
            const uint64_t index = firstLevelIndex(s.bits, ROOT_BITS);
            const uint32_t count = entries[index].count;
            if (count == 0) {
                return unusual(s, entries[unshared(index)]);
            }
            s.consume(putEntryAt<Shape>(s.next, entries, index, count));
        }
        return true;
    }

    // A second-level code, or the end-of-data code of a speculative lane.
    bool unusual(LaneState& s, DecodeEntry entry) const {
        uint32_t used = 0;
        if (entry.kind() == EntryKind::SUBTABLE) {
            if (s.count < Shape::LONG_CODE_BITS) {
                if (s.byte > lastLoad) {
                    return false;
                }
                s.refill(data);
            }
            entry = secondLevel(entries, entry, s.bits, ROOT_BITS);
            used = ROOT_BITS;
            if (entry.holdsSymbols()) {
                s.consume(used + putEntry<Shape>(s.next, entry));
                return true;
            }
            if (entry.kind() == EntryKind::NODE) {
                return walk(s, entry.value(), s.position() + used + entry.length());
            }
        }
        if (entry.kind() == EntryKind::END && s.speculative && s.lane->ends.size() < MAX_ENDS) {
            s.lane->ends.push_back({s.position(), s.outOffset()});
            s.consume(used + entry.length());
            return true;
        }
        return false;
    }

    // The rest of a code longer than both tables, bit by bit from `node` at
    // bit `at`, on the flat nodes; the lane stops where a step leads nowhere
    // or the block ends.
    bool walk(LaneState& s, uint32_t node, uint64_t at) const {
        const NodeWalk walked = walkNodes(nodes, data, end, node, at);
        switch (walked.link.kind()) {
            case LinkKind::LEAF:
                putLeaf(s.next, walked.link.value(), wide);
                restart(s, walked.after);
                return true;
            case LinkKind::END:
                if (s.speculative && s.lane->ends.size() < MAX_ENDS) {
                    s.lane->ends.push_back({s.position(), s.outOffset()});
                    restart(s, walked.after);
                    return true;
                }
                return false;
            case LinkKind::MISSING:
            case LinkKind::BRANCH:
                return false;
        }
        return false;
    }

    const DecodeEntry* entries;
    const FlatNode* nodes;
    const uint8_t* data;
    size_t end;       // bytes in the block
    size_t lastLoad;  // the last byte a load may start at
    bool wide;        // whether a leaf gives two bytes
};

template <class Shape, bool WIDE, KernelBuild BUILD = KernelBuild::PORTABLE>
void runWith(const DecodeTable& table, const uint8_t* data, size_t end, LaneSet& lanes) {
    using Kernel = LaneKernel<Shape, BUILD, WIDE>;
    constexpr size_t LANES = Kernel::LANES;
    assert(laneCount(table) == LANES);
    const Kernel kernel(table, data, end);
    std::array<LaneState, LANES> states;
    for (size_t k = 0; k < LANES; ++k) {
        Lane& lane = lanes[k];
        LaneState& s = states[k];
        s.lane = &lane;
        s.speculative = lane.speculative;
        lane.ends.clear();
        lane.ends.reserve(MAX_ENDS);
        lane.checkpoints.clear();
        s.mark = lane.marks.get();
        s.markEnd = s.mark + (s.speculative ? lane.markCapacity : 0);
        s.lastByte = std::min(end - LOAD_BYTES, static_cast<size_t>(lane.target / 8));
        s.next = lane.output;
        s.outStop = s.next + (lane.outputCapacity - laneSlackBytes());
        kernel.start(s);
    }
    // Marking first, while the speculative lanes have marks to make, then all
    // lanes together, then each lane that still runs, turn by turn.
    for (bool marking = true; marking;) {
        marking = false;
        for (LaneState& s : states) {
            if (s.running && s.mark != s.markEnd) {
                s.running = kernel.template round<true>(s);
                marking |= s.running;
            } else if (s.running) {
                s.running = kernel.template round<false>(s);
            }
        }
    }
    // Together for as long as all run; a lane's unusual entry is taken alone.
    auto allRun = [&] {
        return std::all_of(states.begin(), states.end(),
                           [](const LaneState& s) { return s.running; });
    };
    uint32_t rounds = 1;  // taken together, for the checkpoints
    while (allRun()) {
        kernel.together(states, rounds);
        for (LaneState& s : states) {
            s.running = kernel.template round<false>(s);
        }
    }
    for (bool any = true; any;) {
        any = false;
        for (LaneState& s : states) {
            if (s.running) {
                s.running = kernel.template round<false>(s);
                any |= s.running;
            }
        }
    }
    for (LaneState& s : states) {
        s.lane->stop = s.position();
        s.lane->produced = s.outOffset();
        s.lane->markCount = static_cast<size_t>(s.mark - s.lane->marks.get());
    }
}

#if QUORLE_X86_KERNELS
// The same kernel compiled for BMI2 (and MOVBE, which loads a window and
// swaps its bytes in one instruction), the whole of it inlined here so that
// all of it is.
template <class Shape, bool WIDE>
[[gnu::target("bmi,bmi2,movbe"), gnu::flatten]] void runWithBmi2(const DecodeTable& table,
                                                                 const uint8_t* data, size_t end,
                                                                 LaneSet& lanes) {
    runWith<Shape, WIDE, KernelBuild::BMI2>(table, data, end, lanes);
}
#endif

// Compiled for the table's symbols as well as its shape: the lanes' loop
// differs for 16-bit symbols (lanesCountPositions).
template <class Shape, bool WIDE>
void runLanesOf(const DecodeTable& table, const uint8_t* data, size_t end, LaneSet& lanes,
                KernelBuild build) {
#if QUORLE_X86_KERNELS
    if (build == KernelBuild::BMI2) {
        runWithBmi2<Shape, WIDE>(table, data, end, lanes);
        return;
    }
#endif
    runWith<Shape, WIDE>(table, data, end, lanes);
}

}  // namespace

template <class Shape>
void runLanes(const DecodeTable& table, const uint8_t* data, size_t end, LaneSet& lanes,
              KernelBuild build) {
    if (table.wideSymbols()) {
        runLanesOf<Shape, true>(table, data, end, lanes, build);
    } else {
        runLanesOf<Shape, false>(table, data, end, lanes, build);
    }
}

// The lanes of every shape withTableShape picks.
static_assert(DecodeTable::ROOT_WIDTHS.size() == 3);
template <int32_t ROOT>
using Narrow = TableShape<ROOT, DecodeTable::NARROW_PACKED_BYTES>;
template <int32_t ROOT>
using Wide = TableShape<ROOT, DecodeEntry::MAX_PACKED_BYTES>;
template void runLanes<Narrow<DecodeTable::ROOT_WIDTHS[0]>>(const DecodeTable&, const uint8_t*,
                                                            size_t, LaneSet&, KernelBuild);
template void runLanes<Narrow<DecodeTable::ROOT_WIDTHS[1]>>(const DecodeTable&, const uint8_t*,
                                                            size_t, LaneSet&, KernelBuild);
template void runLanes<Narrow<DecodeTable::ROOT_WIDTHS[2]>>(const DecodeTable&, const uint8_t*,
                                                            size_t, LaneSet&, KernelBuild);
template void runLanes<Wide<DecodeTable::ROOT_WIDTHS[0]>>(const DecodeTable&, const uint8_t*,
                                                          size_t, LaneSet&, KernelBuild);
template void runLanes<Wide<DecodeTable::ROOT_WIDTHS[1]>>(const DecodeTable&, const uint8_t*,
                                                          size_t, LaneSet&, KernelBuild);
template void runLanes<Wide<DecodeTable::ROOT_WIDTHS[2]>>(const DecodeTable&, const uint8_t*,
                                                          size_t, LaneSet&, KernelBuild);

double maxBytesPerBit(const DecodeTable& table) {
    // A code longer than the first level gives at most two bytes.
    double most = 2.0 / table.rootBits();
    for (size_t i = 0; i < (size_t{1} << table.rootBits()); ++i) {
        const DecodeEntry& entry = table.entries()[i];
        if (entry.holdsSymbols()) {
            most = std::max(most, static_cast<double>(entry.count) / entry.taken);
        }
    }
    return most;
}

size_t laneSlackBytes() {
    return 2 * roundBytes<AnyShape>();
}

size_t laneRoom(double bytesPerBit, uint64_t bits) {
    return static_cast<size_t>(std::ceil(static_cast<double>(bits) * bytesPerBit)) +
           laneSlackBytes();
}

void reserveLaneOutput(Lane& lane, size_t capacity) {
    if (lane.bufferCapacity < capacity) {
        lane.output = nullptr;
        lane.outputCapacity = 0;
        lane.buffer.reset();
        lane.bufferCapacity = 0;
        lane.buffer.reset(new uint8_t[capacity]);
        lane.bufferCapacity = capacity;
    }
    lane.output = lane.buffer.get();
    lane.outputCapacity = lane.bufferCapacity;
}

void reserveLaneMarks(Lane& lane, size_t markCount) {
    markCount = std::max(markCount, size_t{1});
    if (!lane.marks || lane.markCapacity != markCount) {
        lane.marks.reset();
        lane.markCapacity = 0;
        lane.marks.reset(new LaneMark[markCount]);
        lane.markCapacity = markCount;
    }
}

void reserveLanes(LaneSet& lanes, size_t count, size_t capacity, size_t markCount) {
    for (size_t k = 0; k < count; ++k) {
        reserveLaneOutput(lanes[k], capacity);
        reserveLaneMarks(lanes[k], markCount);
    }
}

}  // namespace quorle::detail

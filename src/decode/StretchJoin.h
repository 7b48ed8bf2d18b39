// The join of a speculative stretch onto a path: the idea decoding in lanes
// and in chunks rests on. A stretch of a body decoded from an arbitrary bit
// (a speculative lane, a chunk) is worth something only from a boundary the
// path coming from before it also reaches: codes resynchronise quickly, so
// the stretch marks where its first entries begin and, now and then, one
// entry further on (a checkpoint). The path decodes on to those boundaries
// one by one; at the first it stands on, it takes over the stretch's output
// and the end-of-data codes the stretch noted from there on, and then stands
// where the stretch stopped. A path that meets none must decode the stretch
// again itself.
//
// The path is the true one (the sequential decoder, the anchoring of chunks),
// for which the first end-of-data code the stretch passed from the shared
// boundary on is the real one, or itself speculative (the path through a
// chunk's lanes), which carries the noted codes on.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <span>

namespace quorle::detail {

// End-of-data codes a speculative stretch notes before it stops: past the
// real one it decodes whatever follows the body, which may hold many.
inline constexpr size_t MAX_ENDS = 256;
// Rounds of lookups between two checkpoints. The lanes' loop stops at each
// to count its lanes' positions, and with 16 that was 2-4 % of its time; a
// stretch that resynchronises only after its marks is met at most this many
// rounds further on, which is rare and costs only that true path's decoding.
inline constexpr uint32_t CHECKPOINT_ROUNDS = 64;
// First entries a speculative stretch marks, unless its layout says otherwise.
// The lanes met the true path within their first 64 entries in every join
// counted (text, an executable, skewed bytes, 16-bit symbols: most within 8,
// none past 64); a later meeting is caught at a checkpoint. Each mark costs a
// lane's first rounds, run one lane at a time, a store and a position.
inline constexpr size_t DEFAULT_MARK_COUNT = 64;

struct LaneMark {
    uint64_t bit;  // a bit of the input where an entry begins
    size_t out;    // the output bytes before that entry, in the stretch's buffer
};

// A stretch of output: bytes [from, to) of one buffer, and the end-of-data
// codes passed there, offsets in `bytes`.
struct StretchPiece {
    const uint8_t* bytes = nullptr;
    size_t from = 0;
    size_t to = 0;
    std::span<const LaneMark> ends;
};

// What a speculative stretch found: its boundaries, its output in pieces (a
// lane's one, a chunk's a few, in order), where it stopped.
struct Stretch {
    std::span<const LaneMark> marks;        // its first entries, in order
    std::span<const LaneMark> checkpoints;  // entries after the marks, in order
    std::span<const StretchPiece> pieces;
    uint64_t stop = 0;  // where its first entry not taken begins
};

// How a path's advance to a bit went.
enum class Advance {
    REACHED,  // it stands on the first entry that starts at the bit or past it
    STOPPED,  // it stopped before, at an entry it does not take
    ENDED,    // it took the end-of-data code before
};

enum class Join {
    JOINED,   // the path took the stretch over and stands where the stretch stopped
    AT_END,   // a true path took it over up to the real end-of-data code and stands on it
    UNMET,    // no boundary shared: the stretch must be decoded again
    STOPPED,  // the path stopped, or
    ENDED,    // ended, before it met the stretch
};

// Where the path first stands on one of the stretch's boundaries, decoding
// on to them one by one: the marks catch a path that resynchronises within
// the stretch's first entries, the usual case; the checkpoints, one that does
// so only further on. Null, with `missed` telling why, when it meets none.
template <class Path>
const LaneMark* meetStretch(Path& path, const Stretch& stretch, Join& missed) {
    for (const std::span<const LaneMark> points : {stretch.marks, stretch.checkpoints}) {
        for (const LaneMark& point : points) {
            if (point.bit < path.position()) {
                continue;
            }
            const Advance advance = path.advanceTo(point.bit);
            if (advance != Advance::REACHED) {
                missed = advance == Advance::STOPPED ? Join::STOPPED : Join::ENDED;
                return nullptr;
            }
            if (path.position() == point.bit) {
                return &point;
            }
        }
    }
    missed = Join::UNMET;
    return nullptr;
}

// A path is
//   uint64_t position() const;         the bit its next entry begins at
//   Advance advanceTo(uint64_t bit);   decodes on, as Advance tells
//   void standAt(uint64_t bit);        takes the bits before `bit` as decoded
// and either a true path (SPECULATIVE false), whose
//   void take(const uint8_t* bytes, size_t count);
// appends output, or a speculative one, whose
//   void take(const StretchPiece& piece, size_t from, size_t endsBefore);
// takes the piece's bytes from `from` and its end-of-data codes but the first
// `endsBefore`.
template <class Path>
Join joinStretch(Path& path, const Stretch& stretch) {
    Join missed = Join::UNMET;
    const LaneMark* const sync = meetStretch(path, stretch, missed);
    if (sync == nullptr) {
        return missed;
    }
    for (size_t k = 0; k < stretch.pieces.size(); ++k) {
        const StretchPiece& piece = stretch.pieces[k];
        const size_t from = k == 0 ? sync->out : piece.from;
        // From the shared boundary on, the stretch took the path's entries.
        size_t endsBefore = 0;
        while (endsBefore < piece.ends.size() && piece.ends[endsBefore].bit < sync->bit) {
            ++endsBefore;
        }
        if constexpr (Path::SPECULATIVE) {
            path.take(piece, from, endsBefore);
        } else {
            if (endsBefore < piece.ends.size()) {
                const LaneMark& end = piece.ends[endsBefore];
                path.take(piece.bytes + from, end.out - from);
                path.standAt(end.bit);
                return Join::AT_END;
            }
            path.take(piece.bytes + from, piece.to - from);
        }
    }
    path.standAt(stretch.stop);
    return Join::JOINED;
}

}  // namespace quorle::detail

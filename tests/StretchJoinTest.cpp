// The join of a speculative stretch onto a path, on a path whose entries
// begin at given bits: where it meets the stretch (a mark, else a
// checkpoint), what it takes over from there (the output, and for a true
// path up to the first end-of-data code passed from the shared boundary on),
// and what it reports when it meets nothing or stops first.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "decode/StretchJoin.h"

using namespace quorle::detail;

namespace {

// A path whose entries begin at `boundaries`; it stops before `stopBefore`.
template <bool IS_SPECULATIVE>
struct ScriptedPath {
    static constexpr bool SPECULATIVE = IS_SPECULATIVE;

    explicit ScriptedPath(std::vector<uint64_t> boundaries, uint64_t stopBefore = UINT64_MAX)
        : boundaries(std::move(boundaries)), stopBefore(stopBefore) {}

    uint64_t position() const { return at; }
    Advance advanceTo(uint64_t bit) {
        while (at < bit) {
            const auto next = std::upper_bound(boundaries.begin(), boundaries.end(), at);
            if (next == boundaries.end() || *next > stopBefore) {
                return Advance::STOPPED;
            }
            at = *next;
        }
        return Advance::REACHED;
    }
    void standAt(uint64_t bit) { at = bit; }
    void take(const uint8_t* bytes, size_t count) { output.append(bytes, bytes + count); }
    void take(const StretchPiece& piece, size_t from, size_t endsBefore) {
        output.append(piece.bytes + from, piece.bytes + piece.to);
        endsSkipped.push_back(endsBefore);
    }

    std::vector<uint64_t> boundaries;
    uint64_t stopBefore;
    uint64_t at = 0;
    std::string output;
    std::vector<size_t> endsSkipped;
};
using TruePath = ScriptedPath<false>;

const auto* const TEXT = reinterpret_cast<const uint8_t*>("abcdefghij");

// Marks at bits 5 and 9 (output offsets 2 and 4), a checkpoint at 20 (8).
const std::vector<LaneMark> MARKS = {{5, 2}, {9, 4}};
const std::vector<LaneMark> CHECKPOINTS = {{20, 8}};

Stretch onePiece(const StretchPiece& piece) {
    return {MARKS, CHECKPOINTS, {&piece, 1}, 30};
}

}  // namespace

TEST(StretchJoin, TakesTheOutputFromTheFirstMarkThePathStandsOn) {
    TruePath path{{0, 3, 6, 9, 12}};
    const StretchPiece piece{TEXT, 0, 10, {}};
    EXPECT_EQ(joinStretch(path, onePiece(piece)), Join::JOINED);
    EXPECT_EQ(path.output, "efghij");  // from mark 9's offset on
    EXPECT_EQ(path.at, 30u);           // where the stretch stopped
}

TEST(StretchJoin, ACheckpointJoinsAPathThatMissesEveryMark) {
    TruePath path{{0, 4, 8, 12, 16, 20}};
    const StretchPiece piece{TEXT, 0, 10, {}};
    EXPECT_EQ(joinStretch(path, onePiece(piece)), Join::JOINED);
    EXPECT_EQ(path.output, "ij");
}

TEST(StretchJoin, NoSharedBoundaryLeavesTheStretchToDecodeAgain) {
    TruePath path{{0, 4, 8, 12, 16, 21}};
    const StretchPiece piece{TEXT, 0, 10, {}};
    EXPECT_EQ(joinStretch(path, onePiece(piece)), Join::UNMET);
    EXPECT_EQ(path.output, "");
    EXPECT_EQ(path.at, 21u);
}

TEST(StretchJoin, APathThatStopsFirstTakesNothing) {
    TruePath path{{0, 3, 6, 9}, 6};
    const StretchPiece piece{TEXT, 0, 10, {}};
    EXPECT_EQ(joinStretch(path, onePiece(piece)), Join::STOPPED);
    EXPECT_EQ(path.output, "");
    EXPECT_EQ(path.at, 6u);
}

// An end-of-data code the stretch passed before the shared boundary is not
// the path's; the first one after it is the real one.
TEST(StretchJoin, ATruePathStopsOnTheFirstEndCodeFromTheSharedBoundaryOn) {
    TruePath path{{0, 3, 6, 9}};
    const std::vector<LaneMark> ends = {{7, 3}, {14, 6}, {25, 9}};
    const StretchPiece piece{TEXT, 0, 10, ends};
    EXPECT_EQ(joinStretch(path, onePiece(piece)), Join::AT_END);
    EXPECT_EQ(path.output, "ef");
    EXPECT_EQ(path.at, 14u);
}

TEST(StretchJoin, LaterPiecesAreTakenWholeUpToTheEndCode) {
    TruePath path{{0, 3, 6, 9}};
    const std::vector<LaneMark> laterEnds = {{26, 2}};
    const StretchPiece pieces[] = {{TEXT, 0, 6, {}}, {TEXT + 6, 0, 4, laterEnds}};
    EXPECT_EQ(joinStretch(path, Stretch{MARKS, CHECKPOINTS, pieces, 30}), Join::AT_END);
    EXPECT_EQ(path.output, "efgh");  // "ef" of the first piece, "gh" of the second
    EXPECT_EQ(path.at, 26u);
}

TEST(StretchJoin, ASpeculativePathCarriesTheEndCodesOn) {
    ScriptedPath<true> path{{0, 3, 6, 9}};
    const std::vector<LaneMark> ends = {{7, 3}, {14, 6}};
    const StretchPiece piece{TEXT, 0, 10, ends};
    EXPECT_EQ(joinStretch(path, onePiece(piece)), Join::JOINED);
    EXPECT_EQ(path.output, "efghij");
    EXPECT_EQ(path.endsSkipped, std::vector<size_t>{1});  // the one before mark 9
    EXPECT_EQ(path.at, 30u);
}

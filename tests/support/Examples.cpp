#include "support/Examples.h"

#include <algorithm>
#include <cctype>

#include "format/DecodeError.h"
#include "format/Format.h"

namespace quorle::detail {

std::vector<uint8_t> withBody(std::vector<uint8_t> header, const std::vector<uint8_t>& body) {
    header.insert(header.end(), body.begin(), body.end());
    return header;
}

std::vector<LeafEntry> deepestChainLeaves() {
    std::vector<LeafEntry> leaves;
    for (int32_t k = 0; k < 65535; ++k) {
        leaves.push_back({k, k + 1});
    }
    leaves.push_back({END_SYMBOL, 65535});
    return leaves;
}

LeafList deepestChainList() {
    LeafList list(WIDE_LEAF_CAPACITY);
    const std::vector<LeafEntry> leaves = deepestChainLeaves();
    std::copy(leaves.begin(), leaves.end(), list.entries.begin());
    return list;
}

CodedLayout deepestChain() {
    CodedLayout layout;
    layout.flags = WIDE_SYMBOLS | LONG_COUNT | LONG_LENGTHS;
    layout.leaves = deepestChainLeaves();
    return layout;
}

std::vector<LeafEntry> widestTreeLeaves() {
    std::vector<LeafEntry> leaves;
    for (int32_t symbol = 0; symbol < 65536; ++symbol) {
        leaves.push_back({symbol, symbol == 65535 ? 17 : 16});
    }
    leaves.push_back({END_SYMBOL, 17});
    return leaves;
}

const std::vector<DamagedFile>& damagedFiles() {
    using enum DamagedPart;
    static const std::vector<DamagedFile> files{
        // The body: 0 10 10 0 10, then nothing.
        {"cut-inside-body",
         withBody(WORKED_HEADER, {0x52}),
         BODY,
         INPUT_EXHAUSTED,
         {'a', 'b', 'b', 'a', 'b'}},
        {"no-body", WORKED_HEADER, BODY, INPUT_EXHAUSTED, {}},
        // The trailing byte 'z' is written only after the end code.
        {"trailing-byte-without-end",
         {0x04, 0x7A, 0x01, 0x00, 0x00, 0x00, 0x02, 0x02, 0x61, 0x01, 0x62, 0x02, 0x40},
         BODY,
         INPUT_EXHAUSTED,
         {'a', 'b', 'a', 'a', 'a', 'a', 'a'}},
        {"single-byte", {0x00}, HEADER, INPUT_EXHAUSTED, {}},
        {"cut-inside-count", {LONG_COUNT, 0x01}, HEADER, INPUT_EXHAUSTED, {}},
        {"cut-inside-entry",
         {0x00, 0x01, 0x00, 0x00, 0x00, 0x02, 0x02, 0x61},
         HEADER,
         INPUT_EXHAUSTED,
         {}},
        // 257 entries and the end leaf do not fit the 257 slots of narrow symbols.
        {"count-beyond-capacity", {LONG_COUNT, 0x01, 0x00}, HEADER, NO_SUCH_CODE, {}},
        // 256 entries, and 65536 wide ones, fit: the file runs out afterwards.
        {"narrow-count-at-capacity", {LONG_COUNT, 0x00, 0xFF}, HEADER, INPUT_EXHAUSTED, {}},
        {"wide-count-at-capacity",
         {LONG_COUNT | WIDE_SYMBOLS, 0xFF, 0xFF},
         HEADER,
         INPUT_EXHAUSTED,
         {}},
        // endIndex 0x80000000, negative.
        {"end-index-negative", {0x00, 0x01, 0x80, 0x00, 0x00, 0x00}, HEADER, NO_SUCH_CODE, {}},
        {"end-index-at-capacity", {0x00, 0x01, 0x00, 0x00, 0x01, 0x01}, HEADER, NO_SUCH_CODE, {}},
        // endIndex 256: inside the capacity, beyond the two entries; the file
        // runs out inside the second entry.
        {"end-index-beyond-count",
         {0x00, 0x01, 0x00, 0x00, 0x01, 0x00, 0x01, 0x61, 0x01},
         HEADER,
         INPUT_EXHAUSTED,
         {}},
        {"end-length-zero", {0x00, 0x01, 0x00, 0x00, 0x00, 0x02, 0x00}, HEADER, NO_SUCH_CODE, {}},
        // Zero lengths are read as they stand; the rebuild that reaches them fails.
        {"entry-lengths-zero",
         {0x00, 0x01, 0x00, 0x00, 0x00, 0x02, 0x02, 0x61, 0x00, 0x62, 0x00, 0x58},
         TREE,
         NO_SUCH_CODE,
         {}},
        // 'x' on 00, then the end leaf of length 1 where only 01 is left.
        {"rebuild-reaches-empty-slot",
         {0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0x01, 0x78, 0x02, 0x00},
         TREE,
         NO_SUCH_CODE,
         {}},
        // 'a' on 0, 'b' on 100, then the end leaf of length 2 where only 101 and 11 are left.
        {"lengths-never-close",
         {0x00, 0x01, 0x00, 0x00, 0x00, 0x02, 0x02, 0x61, 0x01, 0x62, 0x03},
         TREE,
         NO_SUCH_CODE,
         {}},
    };
    return files;
}

void PrintTo(const DamagedFile& file, std::ostream* os) {
    *os << file.name;
}

std::string testNameOf(const std::string& name) {
    std::string identifier = name;
    for (char& c : identifier) {
        if (!std::isalnum(static_cast<unsigned char>(c))) {
            c = '_';
        }
    }
    return identifier;
}

}  // namespace quorle::detail

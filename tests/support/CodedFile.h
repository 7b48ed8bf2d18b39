// Builds coded files from a description of their leaves, for tests, samples
// and benchmarks.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "format/LeafList.h"

namespace quorle::detail {

struct CodedLayout {
    uint8_t flags = 0;
    int32_t trailingByte = -1;  // written only when flags has TRAILING_BYTE
    // Every leaf in left-to-right order, the end-of-data leaf (END_SYMBOL)
    // among them; it is written as endIndex and endLength, the others as entries.
    std::vector<LeafEntry> leaves;
};

// The header bytes' bits for `layout`, into `out`.
class BitWriter;
void writeHeader(BitWriter& out, const CodedLayout& layout);

// The code of each leaf whose symbol is in `wanted`, as '0'/'1' strings, by
// walking the lengths in list order until the tree is complete.
std::map<int32_t, std::string> leafCodes(const std::vector<LeafEntry>& leaves,
                                         const std::vector<int32_t>& wanted);

// A whole coded file: header, the codes of `symbols` in order, then the end
// code when `withEnd` (and the tree has one), padded to a byte.
std::vector<uint8_t> codedFile(const CodedLayout& layout, const std::vector<int32_t>& symbols,
                               bool withEnd = true);

}  // namespace quorle::detail

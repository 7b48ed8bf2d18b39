// Coded files and trees that many tests share: the worked example, the
// deepest chain and the widest tree a header can describe, and a table of
// damaged files with what decoding each of them gives.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "format/LeafList.h"
#include "support/CodedFile.h"

namespace quorle::detail {

// The worked example's header: 'a' on code 0, 'b' on 10, the end-of-data
// leaf on 11.
inline const std::vector<uint8_t> WORKED_HEADER{
    0x00,                    // flags: none
    0x01,                    // N - 1: two symbol entries
    0x00, 0x00, 0x00, 0x02,  // endIndex: the third leaf
    0x02,                    // endLength
    0x61, 0x01,              // 'a', length 1
    0x62, 0x02,              // 'b', length 2
};

// The worked example whole: its header, then the body 0, 10, 11 (a, b, end).
inline const std::vector<uint8_t> WORKED_FILE{0x00, 0x01, 0x00, 0x00, 0x00, 0x02,
                                              0x02, 0x61, 0x01, 0x62, 0x02, 0x58};

std::vector<uint8_t> withBody(std::vector<uint8_t> header, const std::vector<uint8_t>& body);

// Leaf k at depth k + 1 for every 16-bit symbol but the last, the end leaf at
// the bottom beside the last of them: lengths 1, 2, ..., 65535, 65535, a
// chain 65535 levels deep, the deepest tree a header can describe. Leaf k
// has the code of k ones and a zero; the end leaf's is 65535 ones.
std::vector<LeafEntry> deepestChainLeaves();
// The same in a leaf list, as the header reader leaves it.
LeafList deepestChainList();
// Its header layout: wide symbols, a long count and long lengths (0x0b).
CodedLayout deepestChain();

// Every 16-bit symbol and the end leaf: 65535 leaves of 16 bits, the last
// symbol and the end leaf on 17. (No flags: each test sets those it needs.)
std::vector<LeafEntry> widestTreeLeaves();

// Where a damaged file goes wrong: a field of its header, the tree its
// lengths describe, or its body.
enum class DamagedPart { HEADER, TREE, BODY };

struct DamagedFile {
    const char* name;  // also its name in the decoder's seed corpus
    std::vector<uint8_t> bytes;
    DamagedPart part;
    int32_t error;                 // the decode error's code
    std::vector<uint8_t> decoded;  // what is written before it
};

// Damaged and cut files, each failing at one place. A header cut or
// broken at a field ends right after that field, so that a check made later
// than the field would see the file run out instead.
const std::vector<DamagedFile>& damagedFiles();

void PrintTo(const DamagedFile& file, std::ostream* os);

// `name` with each character that is neither a letter nor a digit made '_',
// as a test's name.
std::string testNameOf(const std::string& name);

}  // namespace quorle::detail

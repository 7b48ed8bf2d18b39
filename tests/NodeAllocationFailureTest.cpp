// A rebuild that runs out of memory leaves the nodes it could not make out of
// the tree. The decoding must then write every symbol whose code still reaches
// a leaf, stop with NO_SUCH_CODE at the first code that runs into the missing
// node, and free everything (the leak checker runs at exit). Each node of the
// tree is made to fail in turn.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "decode/CodedHeader.h"
#include "format/DecodeError.h"
#include "support/CodedFile.h"
#include "support/DecodeInMemory.h"
#include "tree/NodeAllocationHook.h"

using namespace quorle::detail;

namespace {

struct Case {
    const char* what;
    CodedLayout layout;
    std::vector<int32_t> text;
};

void PrintTo(const Case& c, std::ostream* os) {
    *os << c.what;
}

// The paths of every node, leaves and branches, in the order the rebuild
// makes them: a branch right after both of its sides.
void makingOrder(const std::set<std::string>& leafCodes, const std::string& path,
                 std::vector<std::string>& order) {
    if (!leafCodes.count(path)) {
        makingOrder(leafCodes, path + "0", order);
        makingOrder(leafCodes, path + "1", order);
    }
    order.push_back(path);
}

// The decoding of `c` when the node at `missing` (a path from the root) was never made.
DecodeResult expectedWithout(const Case& c, const std::map<int32_t, std::string>& codes,
                             const std::string& missing) {
    DecodeResult result;
    std::vector<int32_t> walked = c.text;
    walked.push_back(END_SYMBOL);
    for (int32_t symbol : walked) {
        if (codes.at(symbol).starts_with(missing)) {
            result.error = NO_SUCH_CODE;
            return result;
        }
        if (symbol == END_SYMBOL) {
            break;
        }
        result.output.push_back(static_cast<uint8_t>(symbol));
        if (c.layout.flags & WIDE_SYMBOLS) {
            result.output.push_back(static_cast<uint8_t>(symbol >> 8));
        }
    }
    if (c.layout.flags & TRAILING_BYTE) {
        result.output.push_back(static_cast<uint8_t>(c.layout.trailingByte));
    }
    return result;
}

class NodeAllocationFailure : public testing::TestWithParam<Case> {
  protected:
    void TearDown() override { failNodeAllocation(0); }
};

}  // namespace

TEST_P(NodeAllocationFailure, SymbolsUpToTheMissingNodeThenNoSuchCode) {
    const Case& c = GetParam();
    std::vector<int32_t> all;
    for (const LeafEntry& leaf : c.layout.leaves) {
        all.push_back(leaf.symbol);
    }
    const std::map<int32_t, std::string> codes = leafCodes(c.layout.leaves, all);
    std::set<std::string> leafPaths;
    for (const auto& [symbol, code] : codes) {
        leafPaths.insert(code);
    }
    std::vector<std::string> order;
    makingOrder(leafPaths, "", order);

    const std::vector<uint8_t> coded = codedFile(c.layout, c.text);
    for (size_t k = 1; k <= order.size(); ++k) {
        failNodeAllocation(static_cast<int64_t>(k));
        const DecodeResult decoded = decodeBytes(coded);
        failNodeAllocation(0);
        EXPECT_EQ(decoded, expectedWithout(c, codes, order[k - 1]))
            << "allocation " << k << " failed: node '" << order[k - 1] << "'";
    }
    // One past the last node: nothing fails.
    failNodeAllocation(static_cast<int64_t>(order.size()) + 1);
    const DecodeResult whole = decodeBytes(coded);
    EXPECT_FALSE(whole.error);
    EXPECT_EQ(whole, expectedWithout(c, codes, "never"));
}

INSTANTIATE_TEST_SUITE_P(
    Trees, NodeAllocationFailure,
    testing::Values(
        Case{"a 0, b 10, end 11", {0, -1, {{'a', 1}, {'b', 2}, {END_SYMBOL, 2}}}, {'a', 'b', 'a'}},
        Case{"trailing byte, end in the middle",
             {TRAILING_BYTE, 'z', {{'a', 2}, {'b', 3}, {END_SYMBOL, 3}, {'c', 2}, {'d', 2}}},
             {'d', 'a', 'c', 'b', 'a', 'd'}},
        Case{"wide symbols, end first",
             {WIDE_SYMBOLS, -1, {{END_SYMBOL, 2}, {0x4142, 3}, {0x0102, 3}, {0xFFFE, 1}}},
             {0xFFFE, 0x4142, 0x0102, 0xFFFE}},
        Case{"left-leaning chain",
             {0, -1, {{'a', 4}, {'b', 4}, {'c', 3}, {'d', 2}, {END_SYMBOL, 1}}},
             {'c', 'a', 'd', 'b'}}));

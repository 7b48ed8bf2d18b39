// The deepest tree a header can describe, rebuilt and listed whole: 65536
// leaves on a chain 65535 levels deep, about 2 GB of code strings.
#include <gtest/gtest.h>

#include <string>

#include "format/LeafList.h"
#include "support/Examples.h"
#include "tree/BuildTree.h"
#include "tree/CodeNode.h"
#include "tree/CodeTable.h"

using namespace quorle::detail;

TEST(ListCodesLarge, DeepestRebuiltTreeListsEveryLeaf) {
    // Leaf k has the code 1...10 with k ones.
    const LeafList leaves = deepestChainList();
    int32_t built = 0;
    const std::unique_ptr<CodeNode> root = buildTree(built, leaves, 0);

    CodeTable table;
    int32_t index = 0;
    std::string code;
    root->listCodes(index, code, table);
    EXPECT_EQ(index, 65536);
    EXPECT_EQ(code, "");
    EXPECT_EQ(table.count, 65536);
    EXPECT_EQ(table.capacity, 65536);

    std::string ones;
    for (int32_t k = 0; k < 65535; ++k) {
        ASSERT_EQ(table[k].symbol, k);
        ASSERT_EQ(table[k].code.size(), static_cast<size_t>(k + 1));
        ASSERT_EQ(table[k].code.compare(0, ones.size(), ones), 0) << k;
        ASSERT_EQ(table[k].code.back(), '0') << k;
        ones.push_back('1');
    }
    EXPECT_EQ(table[65535].code, ones);
    EXPECT_EQ(table[65535].symbol, END_SYMBOL);
}

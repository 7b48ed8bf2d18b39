// A table whose next array cannot be had stays exactly as it was, and the
// failure reaches the caller. The table's arrays are the only array
// allocations here, so replacing operator new[] lets a test refuse them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <new>
#include <string>

#include "tree/CodeNode.h"
#include "tree/CodeTable.h"

using namespace quorle::detail;

namespace {

int arraysLeft = -1;  // array allocations still granted; -1 grants all

}  // namespace

void* operator new[](std::size_t size) {
    if (arraysLeft == 0) {
        throw std::bad_alloc();
    }
    if (arraysLeft > 0) {
        --arraysLeft;
    }
    if (void* memory = std::malloc(size == 0 ? 1 : size)) {
        return memory;
    }
    throw std::bad_alloc();
}

void operator delete[](void* memory) noexcept {
    std::free(memory);
}

void operator delete[](void* memory, std::size_t /*size*/) noexcept {
    std::free(memory);
}

namespace {

class RefusedArrays : public testing::Test {
  protected:
    void TearDown() override { arraysLeft = -1; }
};

}  // namespace

TEST_F(RefusedArrays, GrowthAtEitherEndLeavesTheTableAsItWas) {
    CodeTable table;
    table[0] = {"0", 'a'};
    table[1] = {"1", 'b'};
    const CodeTableEntry* array = table.entries.get();
    arraysLeft = 0;
    for (int32_t index : {2, -1, 100}) {
        EXPECT_THROW(table.ensureIndex(index), std::bad_alloc) << index;
        EXPECT_EQ(table.entries.get(), array);
        EXPECT_EQ(table.baseIndex, 0);
        EXPECT_EQ(table.count, 2);
        EXPECT_EQ(table.capacity, 2);
        EXPECT_EQ(table.entries[0].code, "0");
        EXPECT_EQ(table.entries[1].code, "1");
        EXPECT_EQ(table.entries[1].symbol, 'b');
    }
    arraysLeft = -1;
    table.ensureIndex(2);
    EXPECT_EQ(table.capacity, 4);
}

TEST_F(RefusedArrays, WalkStopsWithTheEntriesAlreadyWritten) {
    const CodeBranch root(std::make_unique<CodeLeaf>('a'),
                          std::make_unique<CodeBranch>(std::make_unique<CodeLeaf>('b'),
                                                       std::make_unique<CodeLeaf>(-1)));
    CodeTable table;
    int32_t index = 0;
    std::string code;
    arraysLeft = 1;  // room for 'a' only
    EXPECT_THROW(root.listCodes(index, code, table), std::bad_alloc);
    EXPECT_EQ(index, 1);
    EXPECT_EQ(code, "10");
    EXPECT_EQ(table.count, 1);
    EXPECT_EQ(table.capacity, 1);
    EXPECT_EQ(table.entries[0].code, "0");
    EXPECT_EQ(table.entries[0].symbol, 'a');
}

// The decode tables are only a faster way to the same bytes: a decoder that
// cannot allocate them decodes with the tree walk, and reports no shortage of
// memory. This program replaces the global operator new to refuse every large
// block once the decoder holds its buffers; the header, the tree and the
// walk need only small ones.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <new>
#include <vector>

#include "quorle/quorle.h"
#include "support/CodedFile.h"

using namespace quorle::detail;

namespace {

bool refusingLargeBlocks = false;
constexpr size_t LARGE_BLOCK = 4096;

}  // namespace

void* operator new(size_t size) {
    if (refusingLargeBlocks && size >= LARGE_BLOCK) {
        throw std::bad_alloc();
    }
    if (void* block = std::malloc(size > 0 ? size : 1)) {
        return block;
    }
    throw std::bad_alloc();
}

void* operator new[](size_t size) {
    return operator new(size);
}

void* operator new(size_t size, const std::nothrow_t& /*tag*/) noexcept {
    try {
        return operator new(size);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

void* operator new[](size_t size, const std::nothrow_t& tag) noexcept {
    return operator new(size, tag);
}

void operator delete(void* block) noexcept {
    std::free(block);
}

void operator delete(void* block, size_t /*size*/) noexcept {
    std::free(block);
}

void operator delete[](void* block) noexcept {
    std::free(block);
}

void operator delete[](void* block, size_t /*size*/) noexcept {
    std::free(block);
}

TEST(DecoderTableFallback, NoTableMeansTheTreeWalkNotOutOfMemory) {
    CodedLayout layout;
    layout.leaves = {{'a', 1}, {'b', 2}, {'c', 3}, {END_SYMBOL, 3}};
    const std::vector<int32_t> text{'a', 'b', 'c', 'a', 'a', 'b'};
    const std::vector<uint8_t> coded = codedFile(layout, text);

    quorle_decoder* decoder = quorle_decoder_create();
    ASSERT_NE(decoder, nullptr);
    std::vector<uint8_t> output(64);
    quorle_result result{};
    refusingLargeBlocks = true;
    const quorle_status status = quorle_decoder_decode(decoder, output.data(), output.size(),
                                                       coded.data(), coded.size(), &result);
    refusingLargeBlocks = false;
    quorle_decoder_free(decoder);

    EXPECT_EQ(status, QUORLE_OK);
    EXPECT_EQ(result.error, QUORLE_ERROR_NONE);
    output.resize(result.written);
    EXPECT_EQ(output, std::vector<uint8_t>(text.begin(), text.end()));
}

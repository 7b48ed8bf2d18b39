// The header and the codes of a coded file through the C interface: the
// header read as the decoder reads it, the tree rebuilt from it, and its codes
// listed in slices as quorle-list lists them, so memory stays bounded for the
// deepest tree a header can describe.
#include <algorithm>
#include <cstdint>
#include <memory>
#include <new>
#include <optional>
#include <span>

#include "capi/CallGuard.h"
#include "capi/ReadCallbackSource.h"
#include "decode/BitInput.h"
#include "decode/CodedHeader.h"
#include "format/HeaderGeometry.h"
#include "io/ByteSource.h"
#include "list/ListingSlices.h"
#include "quorle/quorle.h"
#include "tree/BuildTree.h"
#include "tree/CodeNode.h"
#include "tree/TreeShape.h"

using namespace quorle::detail;

namespace {

// Code strings held at once while listing; a larger tree is listed in slices.
constexpr int64_t SLICE_BUDGET = 32 * 1024 * 1024;

// Listing reads one small block at a time, so that reading the header takes
// at most a block past its end.
constexpr size_t READ_BLOCK = 4096;

// The bytes of `src` a header can reach: no more than the largest header its
// flags allow, so a large file costs no large copy.
std::span<const uint8_t> headerBytes(const void* src, size_t size) {
    const auto* bytes = static_cast<const uint8_t*>(src);
    if (size == 0) {
        return {};
    }
    const bool wide = bytes[0] & WIDE_SYMBOLS;
    const uint64_t largest = largestHeaderBytes(wide, maxSymbolCount(wide));
    return {bytes, static_cast<size_t>(std::min<uint64_t>(size, largest))};
}

// A header read and checked, with the tree rebuilt from it.
struct ReadHeader {
    CodedHeader header;
    std::unique_ptr<CodeNode> root;
    quorle_header fields{};
};

ReadHeader readAndRebuild(std::unique_ptr<ByteSource> source) {
    ReadHeader read;
    BitInput input(std::move(source));
    read.header = readHeader(input);
    int32_t leafCount = 0;
    read.root = buildTree(leafCount, read.header.leaves, 0);
    if (!read.root) {
        throw std::bad_alloc();
    }

    const CodedHeader& header = read.header;
    const TreeShape shape = shapeOf(header.leaves, leafCount);
    quorle_header& fields = read.fields;
    fields.flags = header.flags;
    fields.trailing_byte = header.trailingByte;
    fields.symbol_count = static_cast<uint32_t>(header.symbolCount);
    fields.end_index = header.endIndex;
    fields.end_length = static_cast<uint32_t>(header.endLength);
    fields.leaf_count = static_cast<uint32_t>(shape.leafCount);
    fields.deepest_code = static_cast<uint32_t>(shape.deepestCode);
    fields.end_in_tree = shape.hasEndLeaf ? 1 : 0;
    fields.header_bits = headerBits(header.flags, static_cast<uint64_t>(header.symbolCount));
    return read;
}

// Thrown by the listing's sink when the caller's function asks to stop.
struct ListingStopped {};

quorle_status listCodes(std::unique_ptr<ByteSource> source, quorle_header* header,
                        quorle_code_fn code, void* context) {
    const ReadHeader read = readAndRebuild(std::move(source));
    if (header != nullptr) {
        *header = read.fields;
    }
    try {
        listInSlices(*read.root, SLICE_BUDGET,
                     [code, context](CodeTable& table, int32_t first, int32_t end) {
                         for (int32_t index = first; index < end; ++index) {
                             const CodeTableEntry& entry = table[index];
                             if (code(context, index, entry.symbol, entry.code.data(),
                                      entry.code.size()) != 0) {
                                 throw ListingStopped{};
                             }
                         }
                     });
    } catch (const ListingStopped&) {
    }
    return QUORLE_OK;
}

}  // namespace

extern "C" {

quorle_status quorle_read_header(const void* src, size_t size, quorle_header* header, int* error) {
    if ((src == nullptr && size > 0) || header == nullptr) {
        return invalidArguments(error);
    }
    return callGuarded(error, [&] {
        *header = readAndRebuild(std::make_unique<MemorySource>(headerBytes(src, size))).fields;
        return QUORLE_OK;
    });
}

quorle_status quorle_list_codes(const void* src, size_t size, quorle_header* header,
                                quorle_code_fn code, void* context, int* error) {
    if ((src == nullptr && size > 0) || code == nullptr) {
        return invalidArguments(error);
    }
    return callGuarded(error, [&] {
        return listCodes(std::make_unique<MemorySource>(headerBytes(src, size)), header, code,
                         context);
    });
}

quorle_status quorle_list_codes_callbacks(quorle_read_fn read, void* read_context,
                                          quorle_header* header, quorle_code_fn code, void* context,
                                          int* error) {
    if (read == nullptr || code == nullptr) {
        return invalidArguments(error);
    }
    return callGuarded(error, [&] {
        return listCodes(std::make_unique<ReadCallbackSource>(read, read_context, READ_BLOCK),
                         header, code, context);
    });
}

}  // extern "C"

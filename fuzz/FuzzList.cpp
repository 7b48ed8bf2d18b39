// Reads a header from arbitrary bytes in memory, rebuilds its tree and lists
// it in small slices as quorle-list does, formatting every line into a string
// that is then dropped. The listing must agree with the header it came from:
// one entry per leaf of the rebuild, indices from 0 with no gap, codes rising
// and none a prefix of the next, each code as long as its leaf's listed
// length and carrying its symbol, and the end leaf listed exactly when the
// summary says the tree holds it.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "DecodeOutcome.h"
#include "ListingFormat.h"
#include "decode/BitInput.h"
#include "decode/CodedHeader.h"
#include "format/DecodeError.h"
#include "io/ByteSource.h"
#include "list/ListingSlices.h"
#include "tree/CodeNode.h"
#include "tree/TreeShape.h"

using namespace quorle::detail;
using namespace quorle::cli;

namespace {

// Far below the program's budget, so that even small trees are split.
constexpr int64_t SLICE_BUDGET = 4096;

// Code characters listed per input at most. The deepest legal tree lists
// about 2 GB of them, far too slow for a fuzzer; a header whose leaves add up
// to more is read and rebuilt, but not listed.
constexpr int64_t LISTED_CHARACTERS = 2 * 1024 * 1024;

[[noreturn]] void fail(const char* what, int32_t index) {
    std::fprintf(stderr, "listing fault at index %d: %s\n", index, what);
    std::abort();
}

int64_t codeCharacters(const CodedHeader& header, int32_t leafCount) {
    int64_t characters = 0;
    for (int32_t k = 0; k < leafCount; ++k) {
        characters += header.leaves[k].length;
    }
    return characters;
}

// Whether `line` ends with two spaces, `code` and a newline; compared in
// place, with no string made for it.
bool endsWithCode(std::string_view line, std::string_view code) {
    return line.size() >= code.size() + 3 && line.ends_with('\n') &&
           line.substr(line.size() - code.size() - 3, 2) == "  " &&
           line.substr(line.size() - code.size() - 1, code.size()) == code;
}

// Checks every listed entry against the header and the entry before it.
class ListingCheck {
  public:
    ListingCheck(const CodedHeader& header, bool wide) : header(header), wide(wide) {}

    void take(CodeTable& table, int32_t first, int32_t end) {
        if (first != listed || end <= first) {
            fail("slice does not follow the one before", first);
        }
        for (int32_t index = first; index < end; ++index) {
            const CodeTableEntry& entry = table[index];
            check(index, entry);
            const std::string line = formatLeafLine(index, entry.symbol, entry.code, wide);
            if (!endsWithCode(line, entry.code)) {
                fail("leaf line does not end with the code", index);
            }
            previous = entry.code;
        }
        listed = end;
    }

    int32_t listed = 0;
    bool sawEndLeaf = false;

  private:
    void check(int32_t index, const CodeTableEntry& entry) {
        if (index >= header.leaves.capacity()) {
            fail("more entries than the leaf list holds", index);
        }
        const LeafEntry& leaf = header.leaves[index];
        if (static_cast<int64_t>(entry.code.size()) != leaf.length) {
            fail("code length is not the leaf's length", index);
        }
        if (entry.symbol != leaf.symbol) {
            fail("symbol is not the leaf's symbol", index);
        }
        if (entry.code.find_first_not_of("01") != std::string::npos) {
            fail("code holds a character other than 0 and 1", index);
        }
        if (index > 0 && !(previous < entry.code)) {
            fail("code does not rise", index);
        }
        if (index > 0 && entry.code.compare(0, previous.size(), previous) == 0) {
            fail("code before is a prefix of this one", index);
        }
        sawEndLeaf = sawEndLeaf || entry.symbol == END_SYMBOL;
    }

    const CodedHeader& header;
    bool wide;
    std::string previous;
};

void listBytes(std::span<const uint8_t> bytes) {
    BitInput input(std::make_unique<MemorySource>(bytes));
    CodedHeader& header = quorle::fuzz::keptHeader(bytes);
    int32_t leafCount = 0;
    const std::unique_ptr<CodeNode> root = quorle::fuzz::readTree(input, header, leafCount);
    const bool wide = header.flags & WIDE_SYMBOLS;
    const TreeShape shape = shapeOf(header.leaves, leafCount);
    quorle_header fields{};
    fields.flags = header.flags;
    fields.trailing_byte = header.trailingByte;
    fields.symbol_count = static_cast<uint32_t>(header.symbolCount);
    fields.end_index = header.endIndex;
    fields.end_length = static_cast<uint32_t>(header.endLength);
    fields.leaf_count = static_cast<uint32_t>(shape.leafCount);
    fields.deepest_code = static_cast<uint32_t>(shape.deepestCode);
    fields.end_in_tree = shape.hasEndLeaf ? 1 : 0;
    const std::string summary = formatSummary(fields);
    if (summary.find(shape.hasEndLeaf ? "end in tree: yes\n" : "end in tree: no\n") ==
        std::string::npos) {
        fail("summary misstates the end leaf", 0);
    }
    if (root == nullptr || codeCharacters(header, leafCount) > LISTED_CHARACTERS) {
        return;
    }
    ListingCheck check(header, wide);
    listInSlices(*root, SLICE_BUDGET, [&check](CodeTable& table, int32_t first, int32_t end) {
        check.take(table, first, end);
    });
    if (check.listed != leafCount) {
        fail("listed leaves are not the rebuild's leaves", check.listed);
    }
    if (check.sawEndLeaf != shape.hasEndLeaf) {
        fail("end leaf listed against the summary", check.listed);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    try {
        listBytes(std::span<const uint8_t>(data, size));
    } catch (const DecodeError&) {
        // a header the listing rejects: quorle-list reports it and prints nothing
    }
    return 0;
}

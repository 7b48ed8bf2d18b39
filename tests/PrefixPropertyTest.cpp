// A coded file cut anywhere gives back exactly the symbols whose codes lie
// wholly before the cut: the decoder writes nothing it has not finished and
// loses nothing it has. Checked on valid files of every flag combination, cut
// at every byte, against what the code lengths alone say a cut must yield.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "decode/CodedHeader.h"
#include "format/DecodeError.h"
#include "support/BitWriter.h"
#include "support/CodedFile.h"
#include "support/DecodeInMemory.h"

using namespace quorle::detail;

namespace {

using Bytes = std::vector<uint8_t>;

struct ValidFile {
    std::string what;
    CodedLayout layout;
    std::vector<int32_t> text;  // the symbols coded in the body, in order
};

void PrintTo(const ValidFile& file, std::ostream* os) {
    *os << file.what;
}

// A chain: leaf i at depth i + 1, the last two leaves (a symbol and the end of
// data) at the bottom. Codes longer than 255 bits need 16-bit lengths.
std::vector<LeafEntry> chain(int32_t symbols, int32_t firstSymbol) {
    std::vector<LeafEntry> leaves;
    for (int32_t i = 0; i < symbols; ++i) {
        leaves.push_back({firstSymbol + i, std::min(i + 1, symbols)});
    }
    leaves.push_back({END_SYMBOL, symbols});
    return leaves;
}

// Every leaf at depth 9, the end-of-data leaf among them at `endIndex`.
std::vector<LeafEntry> level9(int32_t firstSymbol, int32_t endIndex) {
    std::vector<LeafEntry> leaves;
    for (int32_t i = 0; i < 511; ++i) {
        leaves.push_back({firstSymbol + i, 9});
    }
    leaves.insert(leaves.begin() + endIndex, LeafEntry{END_SYMBOL, 9});
    return leaves;
}

// A text that uses the first and last symbol and a spread of the others.
std::vector<int32_t> textOver(const std::vector<LeafEntry>& leaves, int32_t count) {
    std::vector<int32_t> symbols;
    for (const LeafEntry& leaf : leaves) {
        if (leaf.symbol != END_SYMBOL) {
            symbols.push_back(leaf.symbol);
        }
    }
    std::vector<int32_t> text{symbols.front(), symbols.back()};
    for (int32_t i = 0; i < count; ++i) {
        text.push_back(symbols[static_cast<size_t>(i * 7 + 3) % symbols.size()]);
    }
    return text;
}

// One valid file for a combination of the four flag bits. 16-bit lengths
// bring a chain deeper than 255 levels; 16-bit counts with wide symbols bring
// more than 256 symbols.
ValidFile fileFor(uint8_t flags) {
    const bool wide = flags & WIDE_SYMBOLS;
    const bool manySymbols = wide && (flags & LONG_COUNT);
    const int32_t firstSymbol = wide ? 0xA1B2 - 300 : 0;
    ValidFile file;
    file.what = "flags " + std::to_string(flags);
    file.layout.flags = flags;
    file.layout.trailingByte = 0x7A;
    if (flags & LONG_LENGTHS) {
        file.layout.leaves = chain(manySymbols ? 300 : 256, firstSymbol);
    } else if (manySymbols) {
        file.layout.leaves = level9(firstSymbol, 200);
    } else {
        // Codes 00, 010, 011 (the end of data), 10, 11.
        file.layout.leaves = {{firstSymbol + 'a', 2},
                              {firstSymbol + 'b', 3},
                              {END_SYMBOL, 3},
                              {firstSymbol + 'c', 2},
                              {firstSymbol + 'd', 2}};
    }
    file.text = textOver(file.layout.leaves, 40);
    return file;
}

std::vector<ValidFile> validFiles() {
    std::vector<ValidFile> files;
    for (int flags = 0; flags < 16; ++flags) {
        files.push_back(fileFor(static_cast<uint8_t>(flags)));
    }
    ValidFile endFirst{"end-of-data leaf first, trailing byte", {}, {}};
    endFirst.layout.flags = TRAILING_BYTE;
    endFirst.layout.trailingByte = 0x00;
    endFirst.layout.leaves = {{END_SYMBOL, 2}, {'x', 2}, {'y', 1}};
    endFirst.text = {'y', 'x', 'y', 'y', 'x'};
    files.push_back(endFirst);
    ValidFile onlyTheEnd{"no symbols before the end code", {}, {}};
    onlyTheEnd.layout.leaves = {{'q', 1}, {END_SYMBOL, 1}};
    files.push_back(onlyTheEnd);
    return files;
}

// What decoding the first `bits` bits of the file must give, worked out from
// the header's size and each leaf's code length.
DecodeResult expectedFromCut(const ValidFile& file, int64_t bits) {
    BitWriter header;
    writeHeader(header, file.layout);
    std::map<int32_t, int32_t> lengthOf;
    for (const LeafEntry& leaf : file.layout.leaves) {
        lengthOf[leaf.symbol] = leaf.length;
    }
    const bool wide = file.layout.flags & WIDE_SYMBOLS;

    DecodeResult result;
    result.error = INPUT_EXHAUSTED;
    int64_t codeEnd = header.bitCount();  // where the next code would end
    if (codeEnd > bits) {
        return result;  // cut inside the header
    }
    for (int32_t symbol : file.text) {
        codeEnd += lengthOf.at(symbol);
        if (codeEnd > bits) {
            return result;
        }
        result.output.push_back(static_cast<uint8_t>(symbol));
        if (wide) {
            result.output.push_back(static_cast<uint8_t>(symbol >> 8));
        }
    }
    if (codeEnd + lengthOf.at(END_SYMBOL) > bits) {
        return result;
    }
    if (file.layout.flags & TRAILING_BYTE) {
        result.output.push_back(static_cast<uint8_t>(file.layout.trailingByte));
    }
    result.error.reset();
    return result;
}

bool isPrefix(const Bytes& part, const Bytes& whole) {
    return part.size() <= whole.size() && std::equal(part.begin(), part.end(), whole.begin());
}

}  // namespace

class PrefixProperty : public testing::TestWithParam<ValidFile> {};

TEST_P(PrefixProperty, EveryCutGivesTheSymbolsWhollyBeforeIt) {
    const ValidFile& file = GetParam();
    const Bytes coded = codedFile(file.layout, file.text);
    const DecodeResult whole = decodeBytes(coded);
    ASSERT_EQ(whole, expectedFromCut(file, static_cast<int64_t>(coded.size()) * 8));
    ASSERT_FALSE(whole.error);

    for (size_t cut = 1; cut <= coded.size(); ++cut) {
        const Bytes prefix(coded.begin(), coded.begin() + static_cast<long>(cut));
        const DecodeResult decoded = decodeBytes(prefix);
        ASSERT_TRUE(isPrefix(decoded.output, whole.output)) << "cut after byte " << cut;
        ASSERT_EQ(decoded, expectedFromCut(file, static_cast<int64_t>(cut) * 8))
            << "cut after byte " << cut << " of " << coded.size();
    }
}

INSTANTIATE_TEST_SUITE_P(ValidFiles, PrefixProperty, testing::ValuesIn(validFiles()));

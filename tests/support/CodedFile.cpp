/*
 * Turns a list of leaves into coded bytes. codedFile derives the codes of the symbols it needs
 * from the leaf lengths, writes the header, then appends one code per symbol to the same
 * BitWriter. Header and codes both follow the order of layout.leaves, so that order must describe
 * the tree from left to right.
 */
#include "support/CodedFile.h"

#include <set>
#include <stdexcept>

#include "decode/CodedHeader.h"
#include "support/BitWriter.h"

namespace quorle::detail {

void writeHeader(BitWriter& out, const CodedLayout& layout) {
    const int lengthWidth = (layout.flags & LONG_LENGTHS) ? 16 : 8;
    const int symbolWidth = (layout.flags & WIDE_SYMBOLS) ? 16 : 8;
    size_t endIndex = layout.leaves.size();
    for (size_t i = 0; i < layout.leaves.size(); ++i) {
        if (layout.leaves[i].symbol == END_SYMBOL) {
            endIndex = i;
        }
    }
    if (endIndex == layout.leaves.size()) {
        throw std::invalid_argument("layout has no end-of-data leaf");
    }
    const auto symbolCount = layout.leaves.size() - 1;

    out.put(layout.flags, 8);  // flags
    if (layout.flags & TRAILING_BYTE) {
        out.put(static_cast<uint64_t>(layout.trailingByte), 8);  // trailing byte
    }
    // Stored less one, so that 256 symbols still fit in 8 bits, as 0xFF.
    out.put(symbolCount - 1, (layout.flags & LONG_COUNT) ? 16 : 8);  // N - 1
    out.put(endIndex, 32);                                           // endIndex
    out.put(static_cast<uint64_t>(layout.leaves[endIndex].length), lengthWidth);
    for (const LeafEntry& leaf : layout.leaves) {
        if (leaf.symbol != END_SYMBOL) {
            out.put(static_cast<uint64_t>(leaf.symbol), symbolWidth);
            out.put(static_cast<uint64_t>(leaf.length), lengthWidth);
        }
    }
}

// Consecutive leaves of a full tree, left to right: the next code is the
// previous one plus one, then cut or extended with zeros to the next length.
std::map<int32_t, std::string> leafCodes(const std::vector<LeafEntry>& leaves,
                                         const std::vector<int32_t>& wanted) {
    // Only wanted codes are kept: all those of a chain 65535 levels deep would take about 2 GB of
    // characters.
    const std::set<int32_t> want(wanted.begin(), wanted.end());
    std::map<int32_t, std::string> codes;
    std::string code;
    for (size_t i = 0; i < leaves.size(); ++i) {
        if (i > 0) {
            // Adding one turns the last 0 into 1 and drops the ones after it: 011 is followed by
            // 1, which a next length of 3 extends to 100.
            size_t last = code.find_last_of('0');
            if (last == std::string::npos) {
                break;  // the previous leaf was the rightmost: the tree is complete
            }
            code.resize(last + 1);
            code[last] = '1';
        }
        code.resize(static_cast<size_t>(leaves[i].length), '0');
        if (want.count(leaves[i].symbol)) {
            codes.emplace(leaves[i].symbol, code);
        }
    }
    return codes;
}

std::vector<uint8_t> codedFile(const CodedLayout& layout, const std::vector<int32_t>& symbols,
                               bool withEnd) {
    std::vector<int32_t> wanted = symbols;
    wanted.push_back(END_SYMBOL);
    const auto codes = leafCodes(layout.leaves, wanted);

    BitWriter out;
    writeHeader(out, layout);
    for (int32_t symbol : symbols) {
        // A symbol without a code in the tree makes at() throw std::out_of_range.
        out.putCode(codes.at(symbol));
    }
    // An end leaf listed after the tree has closed gets no code, and the body then ends without
    // one.
    if (withEnd && codes.count(END_SYMBOL)) {
        out.putCode(codes.at(END_SYMBOL));
    }
    return out.bytes();
}

}  // namespace quorle::detail

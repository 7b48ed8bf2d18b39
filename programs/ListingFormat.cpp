#include "ListingFormat.h"

#include <cstdio>

#include "format/LeafList.h"

namespace quorle::cli {

namespace {

std::string hex(int32_t value, int digits) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%0*x", digits, static_cast<unsigned>(value));
    return text;
}

std::string flagNames(uint8_t flags) {
    std::string names;
    const std::pair<uint8_t, const char*> known[] = {{LONG_LENGTHS, "LONG_LENGTHS"},
                                                     {LONG_COUNT, "LONG_COUNT"},
                                                     {TRAILING_BYTE, "TRAILING_BYTE"},
                                                     {WIDE_SYMBOLS, "WIDE_SYMBOLS"}};
    for (const auto& [bit, name] : known) {
        if (flags & bit) {
            names += ' ';
            names += name;
        }
    }
    return names;
}

std::string line(const std::string& key, const std::string& value) {
    return key + ": " + value + "\n";
}

// Pads `text` on the right to `width` characters, then adds the column gap.
std::string column(const std::string& text, size_t width) {
    return text + std::string(width > text.size() ? width - text.size() : 0, ' ') + "  ";
}

}  // namespace

std::string formatSummary(const CodedHeader& header, const TreeShape& shape) {
    return line("flags", hex(header.flags, 2) + flagNames(header.flags)) +
           line("trailing byte", header.trailingByte < 0 ? "none" : hex(header.trailingByte, 2)) +
           line("symbols", std::to_string(header.symbolCount)) +
           line("end index", std::to_string(header.endIndex)) +
           line("end length", std::to_string(header.endLength)) +
           line("leaves", std::to_string(shape.leafCount)) +
           line("deepest code", std::to_string(shape.deepestCode)) +
           line("end in tree", shape.hasEndLeaf ? "yes" : "no") + "\n";
}

std::string formatColumnHeader() {
    return "index  symbol  char  code\n";
}

std::string formatLeafLine(int32_t index, int32_t symbol, const std::string& code, bool wide) {
    std::string number = std::to_string(index);
    const std::string symbolText = symbol == END_SYMBOL ? "end" : hex(symbol, wide ? 4 : 2);
    return std::string(number.size() < 5 ? 5 - number.size() : 0, ' ') + number + "  " +
           column(symbolText, 6) + column(formatCharacter(symbol, wide), 4) + code + "\n";
}

std::string formatCharacter(int32_t symbol, bool wide) {
    if (wide || symbol < 0x20 || symbol > 0x7e) {
        return "-";
    }
    if (symbol == 0x20) {
        return "SP";
    }
    return std::string{'\'', static_cast<char>(symbol), '\''};
}

}  // namespace quorle::cli

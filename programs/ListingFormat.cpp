/*
 * Builds the listing's text as strings and prints nothing itself. Summary values go through
 * line(), while a leaf line is joined from padded columns, with the code left unpadded at the end.
 * The widths used there must agree with the fixed text of formatColumnHeader(), which is not
 * computed from them.
 */
#include "ListingFormat.h"

#include <cstdio>

namespace quorle::cli {

namespace {

std::string hex(unsigned value, int digits) {
    char text[16];
    // The digits are a minimum and do not count the 0x: 10 with two digits gives 0x0a.
    std::snprintf(text, sizeof text, "0x%0*x", digits, value);
    return text;
}

// Each name brings its own leading blank, so the result can follow the hex number directly, and no
// flags add nothing. A bit outside the table shows only in that number.
std::string flagNames(unsigned flags) {
    std::string names;
    const std::pair<unsigned, const char*> known[] = {{QUORLE_LONG_LENGTHS, "LONG_LENGTHS"},
                                                      {QUORLE_LONG_COUNT, "LONG_COUNT"},
                                                      {QUORLE_TRAILING_BYTE, "TRAILING_BYTE"},
                                                      {QUORLE_WIDE_SYMBOLS, "WIDE_SYMBOLS"}};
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
    // The sizes are unsigned: without the comparison, a text wider than its column would wrap
    // around to a huge count.
    return text + std::string(width > text.size() ? width - text.size() : 0, ' ') + "  ";
}

}  // namespace

std::string formatSummary(const quorle_header& header) {
    const std::string trailingByte =
        header.trailing_byte < 0 ? "none" : hex(static_cast<unsigned>(header.trailing_byte), 2);
    return line("flags", hex(header.flags, 2) + flagNames(header.flags)) +
           line("trailing byte", trailingByte) +
           line("symbols", std::to_string(header.symbol_count)) +
           line("end index", std::to_string(header.end_index)) +
           line("end length", std::to_string(header.end_length)) +
           line("leaves", std::to_string(header.leaf_count)) +
           line("deepest code", std::to_string(header.deepest_code)) +
           line("end in tree", header.end_in_tree ? "yes" : "no") + "\n";
}

std::string formatColumnHeader() {
    return "index  symbol  char  code\n";
}

std::string formatLeafLine(int32_t index, int32_t symbol, std::string_view code, bool wide) {
    std::string number = std::to_string(index);
    const std::string symbolText =
        symbol == QUORLE_END_SYMBOL ? "end" : hex(static_cast<unsigned>(symbol), wide ? 4 : 2);
    // The index is aligned right to five characters: 42 gets three blanks before it, and a longer
    // number is kept whole.
    std::string text = std::string(number.size() < 5 ? 5 - number.size() : 0, ' ') + number + "  " +
                       column(symbolText, 6) + column(formatCharacter(symbol, wide), 4);
    text += code;
    text += '\n';
    return text;
}

std::string formatCharacter(int32_t symbol, bool wide) {
    if (wide || symbol < 0x20 || symbol > 0x7e) {
        return "-";
    }
    // A quoted blank would split into two fields for a script that splits on whitespace.
    if (symbol == 0x20) {
        return "SP";
    }
    return std::string{'\'', static_cast<char>(symbol), '\''};
}

}  // namespace quorle::cli

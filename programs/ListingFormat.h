// The text quorle-list prints: a summary of the header as "key: value" lines,
// a blank line, then a column header and one line per leaf in tree order:
//
//   index  symbol  char  code
//       0  0x61    'a'   0
//       2  end     -     11
//
// Every leaf line has exactly four fields with no blanks inside them, so a
// script can split on whitespace; the code comes last, since it can be up to
// 65535 characters long and would stretch any column after it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "quorle/quorle.h"

namespace quorle::cli {

// The summary lines and the blank line after them.
std::string formatSummary(const quorle_header& header);

// The line above the leaf lines.
std::string formatColumnHeader();

// One leaf's line, ended by a newline.
std::string formatLeafLine(int32_t index, int32_t symbol, std::string_view code, bool wide);

// The char column: a printable 8-bit symbol between single quotes, the space
// as SP, anything else (and every 16-bit symbol) as a dash.
std::string formatCharacter(int32_t symbol, bool wide);

}  // namespace quorle::cli

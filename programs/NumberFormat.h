// Numbers as the statistics print them.
#pragma once

#include <string>

namespace quorle::cli {

// `value` as C's %g with precision 6 writes it, except that the exponent has
// at least three digits: 1e+006, 1.024e+006, 2.5e-005.
std::string formatDouble(double value);

}  // namespace quorle::cli

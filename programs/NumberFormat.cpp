#include "NumberFormat.h"

#include <cstdio>

namespace quorle::cli {

std::string formatDouble(double value) {
    char text[64];
    std::snprintf(text, sizeof text, "%g", value);
    std::string result = text;
    const size_t e = result.find('e');
    if (e == std::string::npos) {
        return result;
    }
    // The C library writes at least two exponent digits; the report wants three.
    const size_t digits = result.size() - (e + 2);
    if (digits < 3) {
        result.insert(e + 2, 3 - digits, '0');
    }
    return result;
}

}  // namespace quorle::cli

/*
 * Checks formatDouble against fixed texts, one test per value: six significant digits without
 * trailing zeros, and an exponent of at least three digits below 0.0001 and from a million up.
 */
#include <gtest/gtest.h>

#include "NumberFormat.h"

using namespace quorle::cli;

struct Formatted {
    double value;
    const char* text;
};

// GoogleTest finds this by argument-dependent lookup and names a failing case by its expected
// text.
void PrintTo(const Formatted& formatted, std::ostream* os) {
    *os << formatted.text;
}

class NumberFormat : public testing::TestWithParam<Formatted> {};

TEST_P(NumberFormat, LikePercentGWithThreeExponentDigits) {
    EXPECT_EQ(formatDouble(GetParam().value), GetParam().text);
}

// Rounding comes before the choice of form: 999999.4 stays 999999, but 999999.5 rounds up to seven
// digits and becomes 1e+006.
INSTANTIATE_TEST_SUITE_P(
    Values, NumberFormat,
    testing::Values(Formatted{0.0, "0"}, Formatted{0.016, "0.016"}, Formatted{0.001, "0.001"},
                    Formatted{125.0, "125"}, Formatted{12.5, "12.5"}, Formatted{1.5, "1.5"},
                    Formatted{999999.0, "999999"}, Formatted{999999.4, "999999"},
                    Formatted{999999.5, "1e+006"}, Formatted{1e6, "1e+006"},
                    Formatted{1.024e6, "1.024e+006"}, Formatted{2e9, "2e+009"},
                    Formatted{1234567.0, "1.23457e+006"}, Formatted{-1000.0, "-1000"},
                    Formatted{-1e6, "-1e+006"}, Formatted{0.0001, "0.0001"},
                    Formatted{0.00001, "1e-005"}, Formatted{2.5e-7, "2.5e-007"},
                    Formatted{1e100, "1e+100"}, Formatted{1.5e300, "1.5e+300"}));

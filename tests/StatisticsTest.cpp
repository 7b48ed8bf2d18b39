/*
 * Checks the printed statistics word for word by capturing standard output around each call and
 * comparing the whole text. A table of runs covers the form that takes its rate from the output
 * count, and a separate test passes the count for the rate explicitly.
 */
#include <gtest/gtest.h>

#include <string>

#include "Statistics.h"

using namespace quorle::cli;

namespace {

// The capture must start before the call and be collected after it, since collecting also ends the
// capture.
std::string reportOf(int32_t milliseconds, int64_t in, int64_t out) {
    testing::internal::CaptureStdout();
    reportStatistics(milliseconds, in, out);
    return testing::internal::GetCapturedStdout();
}

}  // namespace

struct Report {
    int32_t milliseconds;
    int64_t in;
    int64_t out;
    const char* text;
};

// GoogleTest finds this overload by argument-dependent lookup, so it stays in the same namespace
// as Report.
void PrintTo(const Report& report, std::ostream* os) {
    *os << report.milliseconds << " ms, " << report.in << " in, " << report.out << " out";
}

class Statistics : public testing::TestWithParam<Report> {};

TEST_P(Statistics, FourLines) {
    EXPECT_EQ(reportOf(GetParam().milliseconds, GetParam().in, GetParam().out), GetParam().text);
}

// The rate is output characters times 1000 over milliseconds: 2 * 1000 / 16 = 125. A time of zero
// or less prints "?" instead, and large rates switch to exponent form.
INSTANTIATE_TEST_SUITE_P(
    Runs, Statistics,
    testing::Values(
        Report{16, 12, 2,
               "12 characters input.\n2 characters output.\n0.016 seconds.\n125 characters per "
               "second.\n"},
        Report{
            0, 12, 2,
            "12 characters input.\n2 characters output.\n0 seconds.\n? characters per second.\n"},
        Report{-5, 0, 0,
               "0 characters input.\n0 characters output.\n-0.005 seconds.\n? characters per "
               "second.\n"},
        Report{1, 7, 1000,
               "7 characters input.\n1000 characters output.\n0.001 seconds.\n1e+006 characters "
               "per second.\n"},
        Report{1, 7, 1024,
               "7 characters input.\n1024 characters output.\n0.001 seconds.\n1.024e+006 "
               "characters per second.\n"},
        Report{2, 9, -1,
               "9 characters input.\n-1 characters output.\n0.002 seconds.\n-500 characters per "
               "second.\n"},
        // Counts past 2 GiB and 4 GiB are printed whole.
        Report{1000, 300000000, 4800000000,
               "300000000 characters input.\n4800000000 characters output.\n1 seconds.\n4.8e+009 "
               "characters per second.\n"}));

TEST(StatisticsRate, CanBeTakenOverTheInput) {
    testing::internal::CaptureStdout();
    // The last argument is the count behind the rate: 1000 * 1000 / 2 = 500000, where the 10
    // characters of output would give 5000.
    reportStatistics(stdout, 2, 1000, 10, 1000);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "1000 characters input.\n10 characters output.\n0.002 seconds.\n500000 characters "
              "per second.\n");
}

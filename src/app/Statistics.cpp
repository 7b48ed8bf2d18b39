/*
 * Prints a run's byte counts, its duration and its speed on standard output, flushing after each
 * line; the short form rates the run by its output bytes.
 */
#include "app/Statistics.h"

#include <cstdio>
#include <string>

#include "app/NumberFormat.h"

namespace {

void printLine(const std::string& line) {
    std::fputs(line.c_str(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

}  // namespace

void reportStatistics(int32_t elapsedMilliseconds, int64_t inputBytes, int64_t outputBytes) {
    reportStatistics(elapsedMilliseconds, inputBytes, outputBytes, outputBytes);
}

void reportStatistics(int32_t elapsedMilliseconds, int64_t inputBytes, int64_t outputBytes,
                      int64_t ratedBytes) {
    const double seconds = static_cast<double>(elapsedMilliseconds) * 0.001;
    printLine(std::to_string(inputBytes) + " characters input.");
    printLine(std::to_string(outputBytes) + " characters output.");
    printLine(formatDouble(seconds) + " seconds.");
    // An elapsed time of 0 ms must not become a divisor; otherwise 2000 bytes in 500 ms give 2000
    // / 0.5 = 4000.
    if (seconds > 0.0) {
        printLine(formatDouble(static_cast<double>(ratedBytes) / seconds) +
                  " characters per second.");
    } else {
        printLine("? characters per second.");
    }
}

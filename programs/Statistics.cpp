/*
 * Prints the four report lines in order, flushing each as it is written; the shorter overload
 * chooses stdout and takes the rate over the output bytes.
 */
#include "Statistics.h"

#include <string>

#include "Messages.h"
#include "NumberFormat.h"

namespace quorle::cli {

namespace {

void printLine(std::FILE* stream, const std::string& line) {
    std::fputs(line.c_str(), stream);
    std::fputc('\n', stream);
    // Standard output goes through flushStandardOutput so that the errno of a failure is kept for
    // closeStandardOutput.
    if (stream == stdout) {
        flushStandardOutput();
    } else {
        std::fflush(stream);
    }
}

}  // namespace

void reportStatistics(int32_t elapsedMilliseconds, int64_t inputBytes, int64_t outputBytes) {
    reportStatistics(stdout, elapsedMilliseconds, inputBytes, outputBytes, outputBytes);
}

void reportStatistics(std::FILE* stream, int32_t elapsedMilliseconds, int64_t inputBytes,
                      int64_t outputBytes, int64_t ratedBytes) {
    const double seconds = static_cast<double>(elapsedMilliseconds) * 0.001;
    printLine(stream, std::to_string(inputBytes) + " characters input.");
    printLine(stream, std::to_string(outputBytes) + " characters output.");
    printLine(stream, formatDouble(seconds) + " seconds.");
    // A run of 0 ms would divide by zero. With 250 ms and 1024000 rated bytes, 0.25 seconds gives
    // 4.096e+006.
    if (seconds > 0.0) {
        printLine(stream, formatDouble(static_cast<double>(ratedBytes) / seconds) +
                              " characters per second.");
    } else {
        printLine(stream, "? characters per second.");
    }
}

}  // namespace quorle::cli

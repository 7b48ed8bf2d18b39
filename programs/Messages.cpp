/*
 * Writes one-line messages to standard error, nearly all through reportLine, which flushes
 * standard output first so that the two streams keep their order. The overload taking an errno
 * value splices in the system's reason once addSystemReasons has been called. Flushing also
 * records a failure in standardOutputError, which closeStandardOutput reads at the end of the run.
 */
#include "Messages.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>
#include <stdexcept>

namespace quorle::cli {

namespace {

bool systemReasons = false;
int standardOutputError = 0;  // the first failure flushStandardOutput saw

}  // namespace

void addSystemReasons() {
    systemReasons = true;
}

void reportLine(const std::string& line) {
    flushStandardOutput();
    std::fputs(line.c_str(), stderr);
    std::fputc('\n', stderr);
    std::fflush(stderr);
}

void reportLine(const std::string& line, int error) {
    // The empty test must come before back(), which is undefined on an empty string. A line
    // without a final full stop has no place for the reason and goes out unchanged.
    if (!systemReasons || error == 0 || line.empty() || line.back() != '.') {
        reportLine(line);
        return;
    }
    reportLine(line.substr(0, line.size() - 1) + ": " + std::strerror(error) + ".");
}

void reportStandardOutputError(int error) {
    reportLine("error : unable to write to standard output.", error);
}

// A write error can show only when the buffer is flushed, and on some file
// systems only when the file is closed. Only the descriptor is closed: the
// stream stays, so that the messages after this can still flush it, harmlessly.
void flushStandardOutput() {
    // A later failure does not replace the first, which is nearest to the cause.
    if (std::fflush(stdout) != 0 && standardOutputError == 0) {
        standardOutputError = errno;
    }
}

bool closeStandardOutput() {
    flushStandardOutput();
    const bool written = !std::ferror(stdout);
    const bool closed = ::close(STDOUT_FILENO) == 0;
    if (written && closed) {
        return true;
    }
    // If the writes succeeded, it was the close that failed and errno still holds its reason;
    // otherwise errno may be stale, so the stored value is used.
    reportStandardOutputError(written ? errno : standardOutputError);
    return false;
}

void reportOpenInputError(const std::string& path, int error) {
    reportLine("error : unable to open file '" + path + "' for input.", error);
}

void reportOpenOutputError(const std::string& path, int error) {
    reportLine("error : unable to open output file '" + path + "'.", error);
}

void reportSameFile(const std::string& path) {
    reportLine("error : input and output are the same file '" + path + "'.");
}

void reportDecodeError(int32_t code) {
    reportLine("error (" + std::to_string(code) + "): not a huffman encoded file.");
}

void reportReadError(const std::string& path, int error) {
    reportLine("error : unable to read file '" + path + "'.", error);
}

void reportWriteError(const std::string& path, int error) {
    reportLine("error : unable to write output file '" + path + "'.", error);
}

void reportOutOfMemory() {
    std::fflush(stdout);
    // The literal goes straight to fputs because reportLine takes a std::string, which may
    // allocate.
    std::fputs("error : not enough memory.\n", stderr);
    std::fflush(stderr);
}

int runOrReportOutOfMemory(int (*run)(int argc, char** argv), int argc, char** argv) {
    try {
        return run(argc, argv);
    } catch (const std::bad_alloc&) {
    } catch (const std::length_error&) {
    }
    reportOutOfMemory();
    return 1;
}

}  // namespace quorle::cli

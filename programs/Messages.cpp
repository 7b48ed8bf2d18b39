#include "Messages.h"

#include <unistd.h>

#include <cstdio>
#include <new>
#include <stdexcept>

namespace quorle::cli {

void reportLine(const std::string& line) {
    std::fflush(stdout);
    std::fputs(line.c_str(), stderr);
    std::fputc('\n', stderr);
    std::fflush(stderr);
}

void reportStandardOutputError() {
    reportLine("error : unable to write to standard output.");
}

// A write error can show only when the buffer is flushed, and on some file
// systems only when the file is closed. Only the descriptor is closed: the
// stream stays, so that the messages after this can still flush it, harmlessly.
bool closeStandardOutput() {
    const bool written = std::fflush(stdout) == 0 && !std::ferror(stdout);
    const bool closed = ::close(STDOUT_FILENO) == 0;
    if (written && closed) {
        return true;
    }
    reportStandardOutputError();
    return false;
}

void reportOpenInputError(const std::string& path) {
    reportLine("error : unable to open file '" + path + "' for input.");
}

void reportOpenOutputError(const std::string& path) {
    reportLine("error : unable to open output file '" + path + "'.");
}

void reportSameFile(const std::string& path) {
    reportLine("error : input and output are the same file '" + path + "'.");
}

void reportDecodeError(int32_t code) {
    reportLine("error (" + std::to_string(code) + "): not a huffman encoded file.");
}

void reportReadError(const std::string& path) {
    reportLine("error : unable to read file '" + path + "'.");
}

void reportWriteError(const std::string& path) {
    reportLine("error : unable to write output file '" + path + "'.");
}

void reportOutOfMemory() {
    std::fflush(stdout);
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

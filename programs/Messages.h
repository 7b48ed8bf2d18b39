// The one-line messages of the programs, each written to standard error after
// standard output has been flushed, and flushed at once.
#pragma once

#include <cstdint>
#include <string>

namespace quorle::cli {

void reportOpenInputError(const std::string& path);
void reportOpenOutputError(const std::string& path);
void reportSameFile(const std::string& path);
void reportDecodeError(int32_t code);
void reportReadError(const std::string& path);
void reportWriteError(const std::string& path);
// "error : not enough memory.": written with no allocation, so that it can
// be reported when there is none left.
void reportOutOfMemory();

// The status `run(argc, argv)` returns; 1, after reportOutOfMemory(), when an
// allocation fails in it (std::bad_alloc, or std::length_error for a size
// that cannot be had). What `run` held is freed before the line is written.
int runOrReportOutOfMemory(int (*run)(int argc, char** argv), int argc, char** argv);

// Writes `line` and a newline to standard error, flushing standard output first.
void reportLine(const std::string& line);

// Standard output is checked at the end of a run: a report or a listing that
// could not be written is a failure like any other.
// "error : unable to write to standard output."
void reportStandardOutputError();
// Flushes and closes standard output; false, after the line above, when a
// write, the flush or the close failed.
bool closeStandardOutput();

}  // namespace quorle::cli

// The one-line messages of the programs, each written to standard error after
// standard output has been flushed, and flushed at once.
#pragma once

#include <cstdint>
#include <string>

namespace quorle::cli {

// quorle's lines are fixed, word for word. The programs of this project's
// own, quorle-list and quorle-encode, add the system's reason to the lines
// of a failure the system reported ("error : unable to open file 'x' for
// input: No such file or directory."), once they have called this.
void addSystemReasons();

// `error` is the errno value of the failure, 0 when there is none to tell.
void reportOpenInputError(const std::string& path, int error = 0);
void reportOpenOutputError(const std::string& path, int error = 0);
void reportSameFile(const std::string& path);
void reportDecodeError(int32_t code);
void reportReadError(const std::string& path, int error = 0);
void reportWriteError(const std::string& path, int error = 0);
// "error : not enough memory.": written with no allocation, so that it can
// be reported when there is none left.
void reportOutOfMemory();

// The status `run(argc, argv)` returns; 1, after reportOutOfMemory(), when an
// allocation fails in it (std::bad_alloc, or std::length_error for a size
// that cannot be had). What `run` held is freed before the line is written.
int runOrReportOutOfMemory(int (*run)(int argc, char** argv), int argc, char** argv);

// Writes `line` and a newline to standard error, flushing standard output first.
void reportLine(const std::string& line);

// `line`, its final full stop after the system's reason for `error` when
// reasons are added (addSystemReasons) and `error` is not 0.
void reportLine(const std::string& line, int error);

// Standard output is checked at the end of a run: a report or a listing that
// could not be written is a failure like any other.
// "error : unable to write to standard output."
void reportStandardOutputError(int error);
// Flushes and closes standard output; false, after the line above, when a
// write, the flush or the close failed.
bool closeStandardOutput();
// Flushes standard output, noting why it failed for the line above: by the
// time standard output is closed, errno tells nothing of it any more.
void flushStandardOutput();

}  // namespace quorle::cli

// An open file descriptor read with plain read(2) calls: a regular file, a
// pipe, a device.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "FileIdentity.h"

namespace quorle::cli {

// The path that stands for standard input or output, in the programs that
// take it so (quorle-encode, quorle-list; to quorle it is a file's name).
inline constexpr const char* STANDARD_STREAM = "-";

// A descriptor of its own on `path` for reading, closed on exec, or on
// standard input for STANDARD_STREAM when `dashIsStandardInput`; -1 when it
// cannot be opened.
int openForReading(const std::string& path, bool dashIsStandardInput);

class FileSource {
  public:
    // Null when the path cannot be opened for reading (openForReading).
    static std::unique_ptr<FileSource> open(const std::string& path, bool dashIsStandardInput);

    explicit FileSource(int fd);
    ~FileSource();
    FileSource(const FileSource&) = delete;
    FileSource& operator=(const FileSource&) = delete;

    // Reads up to `capacity` bytes into `destination`: how many, 0 at the end,
    // or -1 when reading failed (an interrupted read is tried again).
    ptrdiff_t read(uint8_t* destination, size_t capacity);

    // The size of a regular file, as it was when opened; none for anything else.
    std::optional<int64_t> size() const { return knownSize; }

    int descriptor() const { return fd; }

    // Whether `path` names this very file. The path can be switched right
    // after: a check that guards an open compares the opened descriptor
    // instead (isSameFile).
    bool isSameFileAs(const std::string& path) const;

  private:
    int fd;
    std::optional<FileIdentity> identity;
    std::optional<int64_t> knownSize;  // only for regular files
};

}  // namespace quorle::cli

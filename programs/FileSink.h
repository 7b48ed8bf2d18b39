// A ByteSink on a file descriptor, written with plain write(2) calls.
#pragma once

#include <memory>
#include <string>

#include "io/ByteSink.h"

namespace quorle::cli {

using namespace detail;

class FileSink final : public ByteSink {
  public:
    // Opens `path` for writing, creating it when missing but keeping its bytes:
    // null when it cannot be opened. Whether it may be emptied is checked on the
    // open descriptor, then truncate() empties it.
    static std::unique_ptr<FileSink> open(const std::string& path);

    explicit FileSink(int fd) : fd(fd) {}
    ~FileSink() override;
    FileSink(const FileSink&) = delete;
    FileSink& operator=(const FileSink&) = delete;

    void write(const uint8_t* bytes, size_t count) override;
    bool failed() const override { return writeFailed; }

    int descriptor() const { return fd; }

    // Empties a regular file; a pipe or a device has nothing to empty. False
    // when the file could not be emptied.
    bool truncate();

    // Closes the file; false when the close, or any write before it, failed.
    bool close();

  private:
    int fd;
    bool writeFailed = false;
};

}  // namespace quorle::cli

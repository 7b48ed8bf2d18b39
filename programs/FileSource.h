// A ByteSource on an open file descriptor: a regular file, a pipe, a device.
#pragma once

#include <sys/types.h>

#include <memory>
#include <string>

#include "io/ByteSource.h"

namespace quorle::cli {

using namespace detail;

class FileSource final : public ByteSource {
  public:
    // Null when the path cannot be opened for reading.
    static std::unique_ptr<FileSource> open(const std::string& path);

    explicit FileSource(int fd);
    ~FileSource() override;
    FileSource(const FileSource&) = delete;
    FileSource& operator=(const FileSource&) = delete;

    size_t read(uint8_t* destination, size_t capacity) override;
    std::optional<int64_t> size() const override { return knownSize; }

    int descriptor() const { return fd; }

    // Whether `path` names this very file (same device and inode). The path
    // can be switched right after: a check that guards an open compares the
    // opened descriptor instead (isSameFile).
    bool isSameFileAs(const std::string& path) const;

  private:
    int fd;
    dev_t device = 0;
    ino_t inode = 0;
    std::optional<int64_t> knownSize;  // only for regular files
};

}  // namespace quorle::cli

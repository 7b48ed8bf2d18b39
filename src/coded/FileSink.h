// A ByteSink on a file descriptor, written with plain write(2) calls.
#pragma once

#include <memory>
#include <string>

#include "coded/ByteSink.h"

class FileSink final : public ByteSink {
  public:
    // Creates or truncates `path`; null when it cannot be opened for writing.
    static std::unique_ptr<FileSink> create(const std::string& path);

    explicit FileSink(int fd) : fd(fd) {}
    ~FileSink() override;
    FileSink(const FileSink&) = delete;
    FileSink& operator=(const FileSink&) = delete;

    void write(const uint8_t* bytes, size_t count) override;
    bool failed() const override { return writeFailed; }

    // Closes the file; false when the close, or any write before it, failed.
    bool close();

  private:
    int fd;
    bool writeFailed = false;
};

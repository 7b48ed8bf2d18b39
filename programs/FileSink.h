// An open file descriptor written with plain write(2) calls. A sink that fails
// stays failed and ignores further writes; the failure is reported once, at
// the end of the run.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace quorle::cli {

class FileSink {
  public:
    // Opens `path` for writing, creating it when missing but keeping its bytes:
    // null when it cannot be opened. Whether it may be emptied is checked on the
    // open descriptor, then truncate() empties it.
    static std::unique_ptr<FileSink> open(const std::string& path);

    explicit FileSink(int fd) : fd(fd) {}
    ~FileSink();
    FileSink(const FileSink&) = delete;
    FileSink& operator=(const FileSink&) = delete;

    void write(const uint8_t* bytes, size_t count);
    bool failed() const { return writeFailed; }
    // The errno value of the first failure, 0 when the system told none.
    int error() const { return firstError; }

    // A write function of the library (quorle_write_fn) over the FileSink
    // `context`: 0, or -1 once a write has failed.
    static int writeTo(void* context, const void* bytes, size_t size);

    int descriptor() const { return fd; }

    // Empties a regular file; a pipe or a device has nothing to empty. False
    // when the file could not be emptied.
    bool truncate();

    // Closes the file; false when the close, or any write before it, failed.
    bool close();

  private:
    void fail(int error);

    int fd;
    bool writeFailed = false;
    int firstError = 0;
};

}  // namespace quorle::cli

// The input file of the encoder. A regular file is read twice; any other
// input (a pipe, a terminal, a device) can be read only once, so the first
// pass also copies it to an unnamed temporary file, which the second pass
// reads. Either way memory stays bounded; the copy takes as much disk space
// as the input.
#pragma once

#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "FileSink.h"
#include "FileSource.h"

namespace quorle::cli {

class InputFile {
  public:
    // What made a read or the rewind fail: the input itself, or the temporary
    // copy of an input that cannot be read twice. Once the copy has failed the
    // input is read no further, since the copy could not be read back.
    enum class Failure { NONE, READ, SPOOL };

    // Null, with the errno value in `error`, when `path` cannot be opened
    // for reading or is a directory; STANDARD_STREAM is standard input.
    static std::unique_ptr<InputFile> open(const std::string& path, int& error);

    InputFile(int fd, const struct stat& status);

    // The read and rewind functions of the library (quorle_read_fn and
    // quorle_rewind_fn) over the InputFile `context`; -1 on failure, with
    // failure() saying which.
    static ptrdiff_t readFrom(void* context, void* buffer, size_t capacity);
    static int rewind(void* context);
    // For a regular file, a read function for any place (quorle_read_at_fn),
    // safe on several threads at once; -1 on failure, as for readFrom.
    static ptrdiff_t readAt(void* context, void* buffer, size_t capacity, uint64_t offset);

    bool isRegular() const { return regular; }

    Failure failure() const { return failed; }
    // The errno value of that failure, 0 when the system told none.
    int error() const { return failedError; }

    // The open file's status, as fstat gave it when it was opened.
    const struct stat& status() const { return fileStatus; }

  private:
    void startSpool();
    bool copyToSpool(const uint8_t* bytes, size_t count);
    ptrdiff_t read(uint8_t* destination, size_t capacity);
    bool rewind();
    ptrdiff_t failAt(int error);
    ptrdiff_t fail(Failure failure, int error) {
        failed = failure;
        failedError = error;
        return -1;
    }

    int fd;  // owned by `source`, kept to seek back
    struct stat fileStatus;
    bool regular;
    std::unique_ptr<FileSource> source;
    std::unique_ptr<FileSink> spoolWriter;  // the copy, written by the first pass
    std::unique_ptr<FileSource> spoolReader;
    bool spoolFailed = false;
    int spoolError = 0;  // why the copy failed
    bool secondPass = false;
    std::mutex failureLock;  // for readAt, called on several threads
    Failure failed = Failure::NONE;
    int failedError = 0;
};

}  // namespace quorle::cli

// The coded input of quorle and quorle-list, opened by its path and read by
// the library through a read function (quorle_read_fn).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "FileSource.h"

namespace quorle::cli {

class CodedInput {
  public:
    // The input on `path` (see openForReading), its first read done; null,
    // with the open-error line printed (and the system's reason, where the
    // program adds them), when it cannot be opened or that first read fails.
    static std::unique_ptr<CodedInput> open(const std::string& path, bool dashIsStandardInput);

    // The read function over the CodedInput `context`: the bytes of the first
    // read, then the file's, each given once.
    static ptrdiff_t readFrom(void* context, void* buffer, size_t capacity);

    // Whether a read after the first one failed, and its errno value.
    bool readFailed() const { return failed; }
    int readError() const { return failedError; }

    // Bytes in the input: a regular file's size, or, for a stream, every byte
    // it delivers up to its end, the rest being read now. None when a read
    // failed.
    std::optional<int64_t> byteCount();

    const FileSource& source() const { return *file; }

  private:
    explicit CodedInput(std::unique_ptr<FileSource> file) : file(std::move(file)) {}

    ptrdiff_t read(uint8_t* destination, size_t capacity);

    // What the first read asks for. It only has to show that the file can be
    // read: the library's own reads are larger.
    static constexpr size_t FIRST_READ = 4096;

    std::unique_ptr<FileSource> file;
    std::vector<uint8_t> firstBlock;  // the first read's bytes
    size_t firstServed = 0;           // how many of them the library has taken
    bool ended = false;               // a read gave 0: the input has no more
    bool failed = false;
    int failedError = 0;
    int64_t delivered = 0;  // every byte read from the file
};

}  // namespace quorle::cli

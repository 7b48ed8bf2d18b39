// The input file of the encoder. A regular file is read twice; any other
// input (a pipe, a terminal, a device) can be read only once, so the first
// pass also copies it to an unnamed temporary file, which the second pass
// reads. Either way memory stays bounded; the copy takes as much disk space
// as the input.
#pragma once

#include <sys/stat.h>

#include <memory>
#include <string>

#include "FileSink.h"
#include "FileSource.h"
#include "encode/TwoPassSource.h"

namespace quorle::cli {

using namespace detail;

// Thrown when the temporary copy of an input that cannot be read twice fails;
// the input is read no further then, since the copy could not be read back.
struct SpoolError {};

class InputFile final : public TwoPassSource {
  public:
    // Null when `path` cannot be opened for reading, or is a directory.
    static std::unique_ptr<InputFile> open(const std::string& path);

    InputFile(int fd, const struct stat& status);

    std::span<const uint8_t> readBlock(std::span<uint8_t> buffer) override;
    // Throws ReadError when the file cannot be read again from its start,
    // SpoolError when the temporary copy cannot be made or read.
    void rewind() override;

    // The open file's status, as fstat gave it when it was opened.
    const struct stat& status() const { return fileStatus; }

  private:
    void startSpool();
    void copyToSpool(const uint8_t* bytes, size_t count);
    size_t read(uint8_t* destination, size_t capacity);

    int fd;  // owned by `source`, kept to seek back
    struct stat fileStatus;
    bool regular;
    std::unique_ptr<FileSource> source;
    std::unique_ptr<FileSink> spoolWriter;  // the copy, written by the first pass
    std::unique_ptr<FileSource> spoolReader;
    bool spoolFailed = false;
    bool secondPass = false;
};

}  // namespace quorle::cli

// The input file of the encoder. A regular file is read twice; any other
// input (a pipe, a terminal, a device) can be read only once, so the first
// pass also copies it to an unnamed temporary file, which the second pass
// reads. Either way memory stays bounded; the copy takes as much disk space
// as the input.
#pragma once

#include <memory>
#include <string>

#include "coded/FileSink.h"
#include "coded/FileSource.h"
#include "encode/TwoPassSource.h"

// Thrown when the temporary copy of an input that cannot be read twice fails.
struct SpoolError {};

class InputFile final : public TwoPassSource {
  public:
    // Null when `path` cannot be opened for reading, or is a directory.
    static std::unique_ptr<InputFile> open(const std::string& path);

    InputFile(int fd, bool regular);

    std::span<const uint8_t> readBlock(std::span<uint8_t> buffer) override;
    // Throws ReadError when the file cannot be read again from its start,
    // SpoolError when the temporary copy cannot be made or read.
    void rewind() override;

    // Whether `path` names this very file (same device and inode).
    bool isSameFileAs(const std::string& path) const { return source->isSameFileAs(path); }

  private:
    void startSpool();
    size_t read(uint8_t* destination, size_t capacity);

    int fd;  // owned by `source`, kept to seek back
    bool regular;
    std::unique_ptr<FileSource> source;
    std::unique_ptr<FileSink> spoolWriter;  // the copy, written by the first pass
    std::unique_ptr<FileSource> spoolReader;
    bool spoolFailed = false;
    bool secondPass = false;
};

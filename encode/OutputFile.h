// The coded output file. Coded data is never written to a terminal. A run
// that fails after opening the output removes it when it is a regular file,
// so that no half-written coded file is left to pass for a whole one; any
// other output (a pipe, a device) cannot be taken back.
#pragma once

#include <memory>
#include <string>

#include "coded/FileSink.h"

class OutputFile {
  public:
    enum class Opening { OPENED, CANNOT_OPEN, TERMINAL };

    // Creates or truncates `path`.
    Opening open(const std::string& path);

    ByteSink& sink() { return *file; }

    // Closes the file; false when the close, or any write before it, failed.
    bool close();

    // Closes the file and removes it, if it is a regular file.
    void discard();

  private:
    std::string path;
    std::unique_ptr<FileSink> file;
    bool regular = false;
};

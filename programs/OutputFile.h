// The coded output file. A regular file, or a path that names no file yet,
// gets a whole coded file or is left as it was (ReplacementFile.h). Any
// other output (a pipe, a device, standard output) is written directly and
// cannot be taken back; coded data is written to a terminal only when forced. The input is never
// written into: the output is compared with it as an open file, device and inode, so that no link
// or rename between the check and the writing can slip it in.
#pragma once

#include <sys/stat.h>

#include <memory>
#include <string>

#include "FileSink.h"
#include "ReplacementFile.h"

namespace quorle::cli {

class OutputFile {
  public:
    enum class Opening { OPENED, CANNOT_OPEN, SAME_FILE, TERMINAL };

    // Opens `path` for the coded form of the input whose status is `input`;
    // STANDARD_STREAM is standard output. A terminal is refused unless
    // `force`.
    Opening open(const std::string& path, const struct stat& input, bool force);

    FileSink& sink();

    // Whether the output is the file standard output writes to, so that a
    // report there would land among the coded bytes.
    bool isStandardOutput() const { return onStandardOutput; }

    // Closes the file and puts it in place; false when that, or any write
    // before it, failed.
    bool close();

    // Closes the file; a new file is removed, and whatever the path named
    // before the run is left as it was.
    void discard();

    // The errno value of the failure to open, or of a failed write, close or
    // rename; 0 when the system told none.
    int error() const;

  private:
    Opening openDirect(int fd, const struct stat& input, bool force);
    Opening openReplacement(const std::string& path, const struct stat& input);
    Opening cannotOpen(const std::string& path, const struct stat& input);

    std::unique_ptr<FileSink> direct;
    std::unique_ptr<ReplacementFile> replacement;
    bool onStandardOutput = false;
    int openError = 0;
};

}  // namespace quorle::cli

// A new file that takes the place of an existing one, or of none, only once it
// is whole. It is written under a temporary name beside the file it replaces
// and renamed over it at the end, so that a failed or interrupted run leaves
// the old file exactly as it was, and no run ever writes into a file it did
// not create. The rename replaces one name: a symbolic link on the way is
// followed first, so the link keeps pointing where it did, while another hard
// link of the old file keeps the old bytes.
//
// The temporary file is removed on failure, when the object is destroyed
// without having been committed, and on every signal that would end the
// process (endingSignals() in Signals.h), which then ends it as it would
// have. A process holds one replacement at a time.
#pragma once

#include <sys/types.h>

#include <memory>
#include <string>

#include "FileSink.h"

namespace quorle::cli {

class ReplacementFile {
  public:
    // The name a replacement for `path` takes: the end of its chain of
    // symbolic links, or `path` itself.
    static std::string targetOf(const std::string& path);

    // Creates the temporary file beside `target` (a name that targetOf gave)
    // with the permission bits `mode`; null, with the errno value in
    // `error`, when it cannot be created.
    static std::unique_ptr<ReplacementFile> create(const std::string& target, mode_t mode,
                                                   int& error);

    ReplacementFile(int fd, std::string temporaryPath, std::string finalPath);
    ~ReplacementFile();
    ReplacementFile(const ReplacementFile&) = delete;
    ReplacementFile& operator=(const ReplacementFile&) = delete;

    FileSink& sink() { return file; }

    // Closes the file and renames it into place; false when a write, the
    // close or the rename failed, and the temporary file is gone then.
    bool commit();

    // The errno value of a failed write, close or rename; 0 when the system
    // told none.
    int error() const { return renameError != 0 ? renameError : file.error(); }

    // Closes the file and removes it; the file it was to replace is untouched.
    void discard();

  private:
    FileSink file;
    std::string temporaryPath;
    std::string finalPath;
    bool finished = false;
    int renameError = 0;
};

}  // namespace quorle::cli

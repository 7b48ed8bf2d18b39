// Telling files apart as the system does: by device and inode, so that two
// names, links or openings of one file are the same file.
#pragma once

#include <sys/stat.h>

#include <optional>
#include <string>

namespace quorle::cli {

struct FileIdentity {
    dev_t device = 0;
    ino_t inode = 0;

    bool operator==(const FileIdentity&) const = default;
};

FileIdentity identityOf(const struct stat& info);

// The identity of the file open on `fd`, or of the file `path` names (the
// end of its links); none when it cannot be asked. A path can be switched
// right after it is asked: a check that guards an open compares the opened
// descriptor instead.
std::optional<FileIdentity> identityOf(int fd);
std::optional<FileIdentity> identityOf(const std::string& path);

// Whether descriptors `a` and `b` are open on the same file; false when
// either cannot be asked.
bool isSameFile(int a, int b);

}  // namespace quorle::cli

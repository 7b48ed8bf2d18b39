/*
 * Reduces a file to its device and inode through stat or fstat, and compares two descriptors by
 * that pair.
 */
#include "FileIdentity.h"

namespace quorle::cli {

FileIdentity identityOf(const struct stat& info) {
    return {info.st_dev, info.st_ino};
}

std::optional<FileIdentity> identityOf(int fd) {
    struct stat info {};
    return ::fstat(fd, &info) == 0 ? std::optional(identityOf(info)) : std::nullopt;
}

std::optional<FileIdentity> identityOf(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 ? std::optional(identityOf(info)) : std::nullopt;
}

bool isSameFile(int a, int b) {
    const std::optional<FileIdentity> first = identityOf(a);
    // Two empty optionals compare equal, so without testing first, two failed queries would pass
    // as one file.
    return first && first == identityOf(b);
}

}  // namespace quorle::cli

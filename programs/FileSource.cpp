/*
 * Opens a path, or a duplicate of standard input, and reads it through one owned descriptor;
 * identity and size are taken once, at construction.
 */
#include "FileSource.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "PipeSize.h"

namespace quorle::cli {

int openForReading(const std::string& path, bool dashIsStandardInput) {
    if (dashIsStandardInput && path == STANDARD_STREAM) {
        // A duplicate, since ~FileSource closes its descriptor and standard input itself must stay
        // open; both still share one file offset.
        return ::fcntl(STDIN_FILENO, F_DUPFD_CLOEXEC, 0);
    }
    return ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
}

std::unique_ptr<FileSource> FileSource::open(const std::string& path, bool dashIsStandardInput) {
    const int fd = openForReading(path, dashIsStandardInput);
    if (fd < 0) {
        return nullptr;
    }
    enlargePipe(fd);
    return std::make_unique<FileSource>(fd);
}

FileSource::FileSource(int fd) : fd(fd) {
    struct stat info {};
    if (::fstat(fd, &info) == 0) {
        identity = identityOf(info);
        if (S_ISREG(info.st_mode)) {
            knownSize = static_cast<int64_t>(info.st_size);
        }
    }
}

FileSource::~FileSource() {
    ::close(fd);
}

ptrdiff_t FileSource::read(uint8_t* destination, size_t capacity) {
    for (;;) {
        const ssize_t n = ::read(fd, destination, capacity);
        if (n >= 0 || errno != EINTR) {
            return n < 0 ? -1 : n;
        }
    }
}

bool FileSource::isSameFileAs(const std::string& path) const {
    // Identity is empty when fstat failed; untested, it would equal the empty result for a path
    // that cannot be asked.
    return identity && identity == identityOf(path);
}

}  // namespace quorle::cli

#include "FileSink.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "PipeSize.h"

namespace quorle::cli {

std::unique_ptr<FileSink> FileSink::open(const std::string& path) {
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0) {
        return nullptr;
    }
    enlargePipe(fd);
    return std::make_unique<FileSink>(fd);
}

bool FileSink::truncate() {
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        return false;
    }
    // An empty file is left alone: on ext4, truncating a file to nothing
    // marks it to have its blocks allocated and written back at its close,
    // as a file rewritten in place is, and that close took 4 to 22 ms of a
    // run making 100 MiB (ext4's auto_da_alloc).
    return !S_ISREG(info.st_mode) || info.st_size == 0 || ::ftruncate(fd, 0) == 0;
}

FileSink::~FileSink() {
    close();
}

void FileSink::write(const uint8_t* bytes, size_t count) {
    while (count > 0 && !writeFailed) {
        ssize_t n = ::write(fd, bytes, count);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            fail(n < 0 ? errno : 0);
            return;
        }
        bytes += n;
        count -= static_cast<size_t>(n);
    }
}

int FileSink::writeTo(void* context, const void* bytes, size_t size) {
    auto* sink = static_cast<FileSink*>(context);
    sink->write(static_cast<const uint8_t*>(bytes), size);
    return sink->failed() ? -1 : 0;
}

void FileSink::fail(int error) {
    if (!writeFailed) {
        firstError = error;
    }
    writeFailed = true;
}

bool FileSink::close() {
    if (fd >= 0) {
        if (::close(fd) != 0) {
            fail(errno);
        }
        fd = -1;
    }
    return !writeFailed;
}

}  // namespace quorle::cli

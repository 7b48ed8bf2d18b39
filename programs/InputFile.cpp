#include "InputFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace quorle::cli {

std::unique_ptr<InputFile> InputFile::open(const std::string& path, int& error) {
    const int fd = openForReading(path, true);
    if (fd < 0) {
        error = errno;
        return nullptr;
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0 || S_ISDIR(info.st_mode)) {
        error = S_ISDIR(info.st_mode) ? EISDIR : errno;
        ::close(fd);
        return nullptr;
    }
    return std::make_unique<InputFile>(fd, info);
}

InputFile::InputFile(int fd, const struct stat& status)
    : fd(fd),
      fileStatus(status),
      regular(S_ISREG(status.st_mode)),
      source(std::make_unique<FileSource>(fd)) {
    if (!regular) {
        startSpool();
    }
}

// The copy is opened twice, for writing and for reading, and its name is
// removed at once, so nothing is left behind however the run ends.
void InputFile::startSpool() {
    const char* dir = std::getenv("TMPDIR");
    std::string name = std::string(dir && *dir ? dir : "/tmp") + "/quorle-encode-XXXXXX";
    const int writeFd = ::mkstemp(name.data());
    if (writeFd < 0) {
        spoolFailed = true;
        spoolError = errno;
        return;
    }
    const int readFd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
    const int openError = errno;
    ::unlink(name.c_str());
    spoolWriter = std::make_unique<FileSink>(writeFd);
    if (readFd < 0) {
        spoolFailed = true;
        spoolError = openError;
        return;
    }
    spoolReader = std::make_unique<FileSource>(readFd);
}

ptrdiff_t InputFile::readFrom(void* context, void* buffer, size_t capacity) {
    return static_cast<InputFile*>(context)->read(static_cast<uint8_t*>(buffer), capacity);
}

int InputFile::rewind(void* context) {
    return static_cast<InputFile*>(context)->rewind() ? 0 : -1;
}

ptrdiff_t InputFile::readAt(void* context, void* buffer, size_t capacity, uint64_t offset) {
    auto& self = *static_cast<InputFile*>(context);
    for (;;) {
        const ssize_t n = ::pread(self.fd, buffer, capacity, static_cast<off_t>(offset));
        if (n >= 0) {
            return n;
        }
        if (errno != EINTR) {
            return self.failAt(errno);
        }
    }
}

// Several threads may fail at once; the first failure is the one reported.
ptrdiff_t InputFile::failAt(int error) {
    const std::lock_guard lock(failureLock);
    if (failed == Failure::NONE) {
        fail(Failure::READ, error);
    }
    return -1;
}

ptrdiff_t InputFile::read(uint8_t* destination, size_t capacity) {
    if (secondPass && !regular) {
        const ptrdiff_t n = spoolReader->read(destination, capacity);
        return n < 0 ? fail(Failure::SPOOL, errno) : n;
    }
    const ptrdiff_t n = source->read(destination, capacity);
    if (n < 0) {
        return fail(Failure::READ, errno);
    }
    if (!regular && !copyToSpool(destination, static_cast<size_t>(n))) {
        return fail(Failure::SPOOL, spoolError);
    }
    return n;
}

// A pipe may never end (`/dev/zero`, a FIFO no one closes): once the copy has
// failed, reading on would only waste time, so the first failure ends the run.
bool InputFile::copyToSpool(const uint8_t* bytes, size_t count) {
    if (!spoolFailed) {
        spoolWriter->write(bytes, count);
        spoolFailed = spoolWriter->failed();
        spoolError = spoolWriter->error();
    }
    return !spoolFailed;
}

bool InputFile::rewind() {
    secondPass = true;
    if (regular) {
        if (::lseek(fd, 0, SEEK_SET) != 0) {
            fail(Failure::READ, errno);
            return false;
        }
        return true;
    }
    if (spoolFailed || !spoolWriter->close()) {
        fail(Failure::SPOOL, spoolFailed ? spoolError : spoolWriter->error());
        return false;
    }
    return true;
}

}  // namespace quorle::cli

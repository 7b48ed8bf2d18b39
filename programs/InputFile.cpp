#include "InputFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

#include "io/ByteSource.h"

namespace quorle::cli {

std::unique_ptr<InputFile> InputFile::open(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return nullptr;
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0 || S_ISDIR(info.st_mode)) {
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
        return;
    }
    const int readFd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
    ::unlink(name.c_str());
    spoolWriter = std::make_unique<FileSink>(writeFd);
    if (readFd < 0) {
        spoolFailed = true;
        return;
    }
    spoolReader = std::make_unique<FileSource>(readFd);
}

size_t InputFile::read(uint8_t* destination, size_t capacity) {
    if (secondPass && !regular) {
        try {
            return spoolReader->read(destination, capacity);
        } catch (const ReadError&) {
            throw SpoolError{};
        }
    }
    const size_t n = source->read(destination, capacity);
    if (!regular) {
        copyToSpool(destination, n);
    }
    return n;
}

// A pipe may never end (`/dev/zero`, a FIFO no one closes): once the copy has
// failed, reading on would only waste time, so the first failure ends the run.
void InputFile::copyToSpool(const uint8_t* bytes, size_t count) {
    if (!spoolFailed) {
        spoolWriter->write(bytes, count);
        spoolFailed = spoolWriter->failed();
    }
    if (spoolFailed) {
        throw SpoolError{};
    }
}

std::span<const uint8_t> InputFile::readBlock(std::span<uint8_t> buffer) {
    size_t filled = 0;
    while (filled < buffer.size()) {
        const size_t n = read(buffer.data() + filled, buffer.size() - filled);
        if (n == 0) {
            break;
        }
        filled += n;
    }
    return buffer.first(filled);
}

void InputFile::rewind() {
    secondPass = true;
    if (regular) {
        if (::lseek(fd, 0, SEEK_SET) != 0) {
            throw ReadError{};
        }
        return;
    }
    if (spoolFailed || !spoolWriter->close()) {
        throw SpoolError{};
    }
}

}  // namespace quorle::cli

/*
 * Opens the coded output, refuses a terminal, and closes or removes the result; `close` and
 * `discard` dereference `file`, so they need an `open` that returned OPENED.
 */
#include "encode/OutputFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

OutputFile::Opening OutputFile::open(const std::string& outputPath) {
    path = outputPath;
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) {
        return Opening::CANNOT_OPEN;
    }
    if (::isatty(fd)) {
        ::close(fd);
        return Opening::TERMINAL;
    }
    struct stat info {};
    // A failed fstat leaves this false, and `discard` then removes nothing.
    regular = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
    file = std::make_unique<FileSink>(fd);
    return Opening::OPENED;
}

bool OutputFile::close() {
    return file->close();
}

void OutputFile::discard() {
    file->close();
    if (regular) {
        ::unlink(path.c_str());
    }
}

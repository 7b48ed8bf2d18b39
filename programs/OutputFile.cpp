#include "OutputFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "FileIdentity.h"
#include "FileSource.h"

namespace quorle::cli {

namespace {

bool isStandardOutput(const struct stat& file) {
    return identityOf(STDOUT_FILENO) == identityOf(file);
}

// The permission bits a plain create gives a file.
mode_t createMode() {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

}  // namespace

// An output that cannot be opened (errno tells why) is refused either way;
// whether it names the input only picks the message.
OutputFile::Opening OutputFile::cannotOpen(const std::string& path, const struct stat& input) {
    openError = errno;
    const bool named = identityOf(path) == identityOf(input);
    return named ? Opening::SAME_FILE : Opening::CANNOT_OPEN;
}

// The path is opened without creating or truncating anything, only to learn
// what it names: opening an existing file also tells whether it may be
// written, as its replacement will be. Standard output, opened by the
// caller, is written as it stands, be it a file: its place was chosen there.
OutputFile::Opening OutputFile::open(const std::string& path, const struct stat& input,
                                     bool force) {
    if (path == STANDARD_STREAM) {
        const int fd = ::fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 0);
        openError = errno;
        return fd < 0 ? Opening::CANNOT_OPEN : openDirect(fd, input, force);
    }
    const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0) {
        return errno == ENOENT ? openReplacement(path, input) : cannotOpen(path, input);
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0 || S_ISREG(info.st_mode)) {
        ::close(fd);
        return openReplacement(path, input);
    }
    return openDirect(fd, input, force);
}

// A pipe or a device has no length to cut: it is written as it stands.
OutputFile::Opening OutputFile::openDirect(int fd, const struct stat& input, bool force) {
    const std::optional<FileIdentity> identity = identityOf(fd);
    openError = errno;
    const Opening refusal = !identity                       ? Opening::CANNOT_OPEN
                            : identity == identityOf(input) ? Opening::SAME_FILE
                            : ::isatty(fd) && !force        ? Opening::TERMINAL
                                                            : Opening::OPENED;
    if (refusal != Opening::OPENED) {
        ::close(fd);
        return refusal;
    }
    onStandardOutput = identity == identityOf(STDOUT_FILENO);
    direct = std::make_unique<FileSink>(fd);
    return Opening::OPENED;
}

// The file replaced is looked at where the path's links end, following no
// link there, so that the name checked against the input is the very name
// the rename replaces; a link put there since is replaced, never followed.
// (O_NONBLOCK keeps a FIFO put there from holding the open.)
OutputFile::Opening OutputFile::openReplacement(const std::string& path, const struct stat& input) {
    const std::string target = ReplacementFile::targetOf(path);
    mode_t mode = createMode();
    const int fd = ::open(target.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd >= 0) {
        struct stat info {};
        const bool regular = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
        ::close(fd);
        if (!regular) {
            return Opening::CANNOT_OPEN;
        }
        if (identityOf(info) == identityOf(input)) {
            return Opening::SAME_FILE;
        }
        onStandardOutput = cli::isStandardOutput(info);
        mode = info.st_mode & 0777;
    } else if (errno != ENOENT) {
        return cannotOpen(path, input);
    }
    replacement = ReplacementFile::create(target, mode, openError);
    return replacement ? Opening::OPENED : Opening::CANNOT_OPEN;
}

FileSink& OutputFile::sink() {
    return replacement ? replacement->sink() : *direct;
}

bool OutputFile::close() {
    return replacement ? replacement->commit() : direct->close();
}

int OutputFile::error() const {
    if (replacement) {
        return replacement->error();
    }
    return direct ? direct->error() : openError;
}

void OutputFile::discard() {
    if (replacement) {
        replacement->discard();
    } else {
        direct->close();
    }
}

}  // namespace quorle::cli

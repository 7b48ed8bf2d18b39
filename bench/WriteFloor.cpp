// write_floor <bytes> <output>: writes that many bytes from memory to a file
// ("-" for standard output), for compare.sh. A decoder's whole run can be no
// faster than this: the same count of bytes to the same destination, opened
// as quorle opens it, with no decoding at all. One buffer, filled once, is
// written again and again, so the floor measures the writes and little else.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr size_t BUFFER_BYTES = size_t{1} << 20;
constexpr int PIPE_BYTES = 1 << 20;

int fail(const std::string& what) {
    std::fprintf(stderr, "write_floor: %s: %s\n", what.c_str(), std::strerror(errno));
    return 1;
}

int openOutput(const std::string& path) {
    if (path == "-") {
        return STDOUT_FILENO;
    }
    return ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
}

// A larger pipe lets each write hand over more before the reader must run.
// Where the kernel refuses (a lower limit for unprivileged users), the pipe
// keeps its size: the floor then is that of the pipe as it is.
void enlargeIfPipe(int fd) {
    struct stat info {};
    if (::fstat(fd, &info) == 0 && S_ISFIFO(info.st_mode)) {
        (void)::fcntl(fd, F_SETPIPE_SZ, PIPE_BYTES);
    }
}

bool writeAll(int fd, const char* bytes, size_t count) {
    while (count > 0) {
        ssize_t n = ::write(fd, bytes, count);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            errno = n == 0 ? EIO : errno;
            return false;
        }
        bytes += n;
        count -= static_cast<size_t>(n);
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    char* end = nullptr;
    const unsigned long long total = argc == 3 ? std::strtoull(argv[1], &end, 10) : 0;
    if (argc != 3 || end == argv[1] || *end != '\0') {
        std::fputs("usage: write_floor <bytes> <output file, or - for standard output>\n", stderr);
        return 1;
    }
    const std::string path = argv[2];
    const int fd = openOutput(path);
    if (fd < 0) {
        return fail(path);
    }
    enlargeIfPipe(fd);
    // Bytes that are not zero, so that no layer below can pass the buffer over
    // as a hole; filled by one memset, so that the floor's start stays cheap.
    const std::vector<char> buffer(BUFFER_BYTES, 'q');
    for (unsigned long long left = total; left > 0;) {
        const size_t count = left < BUFFER_BYTES ? static_cast<size_t>(left) : BUFFER_BYTES;
        if (!writeAll(fd, buffer.data(), count)) {
            return fail(path);
        }
        left -= count;
    }
    if (::close(fd) != 0) {
        return fail(path);
    }
    return 0;
}

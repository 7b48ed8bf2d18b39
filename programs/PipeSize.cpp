#include "PipeSize.h"

#include <fcntl.h>
#include <sys/stat.h>

namespace quorle::cli {

void enlargePipe(int fd) {
    struct stat info {};
    if (::fstat(fd, &info) == 0 && S_ISFIFO(info.st_mode)) {
        (void)::fcntl(fd, F_SETPIPE_SZ, PIPE_BYTES);  // the default size works too
    }
}

}  // namespace quorle::cli

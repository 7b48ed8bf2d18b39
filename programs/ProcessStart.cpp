#include "ProcessStart.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "Messages.h"
#include "Signals.h"

namespace quorle::cli {

// An open takes the lowest free descriptor: taken in order, each closed one is
// the lowest by the time it is reached. Standard input is read, the other two
// are written. Without /dev/null (a bare chroot) nothing can be done.
void openClosedStandardDescriptors() {
    for (const int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
        if (::fcntl(fd, F_GETFD) == -1 && errno == EBADF) {
            (void)::open("/dev/null", fd == STDIN_FILENO ? O_RDONLY : O_WRONLY);
        }
    }
}

int startProgram(int (*run)(int argc, char** argv), int argc, char** argv) {
    openClosedStandardDescriptors();
    ignoreFileSizeSignal();
    return runOrReportOutOfMemory(run, argc, argv);
}

}  // namespace quorle::cli

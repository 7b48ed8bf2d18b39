#include "ReplacementFile.h"

#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include "Signals.h"

namespace quorle::cli {

namespace {

// The temporary file's path for the signal handler, which may call only
// async-signal-safe functions: it is filled in before the file exists, and
// `pendingSet` says whether a file of that name is ours to remove.
char pendingPath[PATH_MAX];
volatile sig_atomic_t pendingSet = 0;

extern "C" void removePendingAndRaise(int signal) {
    if (pendingSet) {
        ::unlink(pendingPath);
    }
    // The handler was reset to the default action on entry: raised again,
    // the signal ends the process with the status it would have had.
    ::raise(signal);
}

// A signal ignored when the program started (nohup, a background job, a
// shell's `trap ''`) stays ignored.
void installHandlers() {
    struct sigaction action {};
    action.sa_handler = removePendingAndRaise;
    action.sa_mask = endingSignals();
    action.sa_flags = static_cast<int>(SA_RESETHAND);
    for (int signal = 1; signal < NSIG; ++signal) {
        if (sigismember(&endingSignals(), signal) != 1) {
            continue;
        }
        struct sigaction previous {};
        if (::sigaction(signal, nullptr, &previous) == 0 && previous.sa_handler != SIG_IGN) {
            ::sigaction(signal, &action, nullptr);
        }
    }
}

// Holds the ending signals back while the file and `pendingSet` change
// together, so that the handler never sees one without the other.
class SignalsHeld {
  public:
    SignalsHeld() { ::sigprocmask(SIG_BLOCK, &endingSignals(), &saved); }
    ~SignalsHeld() { ::sigprocmask(SIG_SETMASK, &saved, nullptr); }
    SignalsHeld(const SignalsHeld&) = delete;
    SignalsHeld& operator=(const SignalsHeld&) = delete;

  private:
    sigset_t saved;
};

std::string directoryOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? "" : path.substr(0, slash + 1);
}

}  // namespace

// A chain too long to follow has failed to open before this is asked.
std::string ReplacementFile::targetOf(const std::string& path) {
    std::string target = path;
    for (int hops = 0; hops < 40; ++hops) {
        char link[PATH_MAX];
        const ssize_t length = ::readlink(target.c_str(), link, sizeof link);
        if (length <= 0 || static_cast<size_t>(length) == sizeof link) {
            break;  // not a link
        }
        const std::string next(link, static_cast<size_t>(length));
        target = next[0] == '/' ? next : directoryOf(target) + next;
    }
    return target;
}

std::unique_ptr<ReplacementFile> ReplacementFile::create(const std::string& target, mode_t mode,
                                                         int& error) {
    const std::string directory = directoryOf(target);
    const std::string name = target.substr(directory.size());
    // A dot hides the file from plain listings; the name tells whose it is.
    const std::string pattern = directory + "." + name + ".XXXXXX";
    if (name.empty() || pattern.size() >= sizeof pendingPath) {
        error = name.empty() ? EISDIR : ENAMETOOLONG;
        return nullptr;
    }
    installHandlers();
    const SignalsHeld held;
    std::memcpy(pendingPath, pattern.c_str(), pattern.size() + 1);
    const int fd = ::mkostemp(pendingPath, O_CLOEXEC);
    if (fd < 0) {
        error = errno;
        return nullptr;
    }
    pendingSet = 1;
    auto file = std::make_unique<ReplacementFile>(fd, pendingPath, target);
    if (::fchmod(fd, mode) != 0) {
        error = errno;
        file->discard();
        return nullptr;
    }
    return file;
}

ReplacementFile::ReplacementFile(int fd, std::string temporaryPath, std::string finalPath)
    : file(fd), temporaryPath(std::move(temporaryPath)), finalPath(std::move(finalPath)) {}

ReplacementFile::~ReplacementFile() {
    if (!finished) {
        discard();
    }
}

bool ReplacementFile::commit() {
    const bool whole = file.close();
    const SignalsHeld held;
    finished = true;
    pendingSet = 0;
    if (whole && ::rename(temporaryPath.c_str(), finalPath.c_str()) == 0) {
        return true;
    }
    renameError = whole ? errno : 0;
    ::unlink(temporaryPath.c_str());
    return false;
}

void ReplacementFile::discard() {
    file.close();
    const SignalsHeld held;
    finished = true;
    pendingSet = 0;
    ::unlink(temporaryPath.c_str());
}

}  // namespace quorle::cli

/*
 * Spawns a child with its three standard streams redirected to files, waits for it to end, then
 * reads the two output files back and deletes them. Because output goes to files and not pipes, a
 * child that writes a lot cannot block on a parent that is still waiting.
 */
#include "support/RunProgram.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

extern char** environ;

namespace quorle::detail {

namespace {

std::string readAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string scratchPath(const char* tag) {
    const char* dir = std::getenv("TMPDIR");
    std::string pattern = std::string(dir ? dir : "/tmp") + "/quorle-run-" + tag + "-XXXXXX";
    // mkstemp replaces the X's inside pattern and creates the file, so pattern then holds the real
    // name and the later opens need no O_CREAT.
    int fd = ::mkstemp(pattern.data());
    if (fd < 0) {
        throw std::runtime_error("mkstemp failed");
    }
    ::close(fd);
    return pattern;
}

}  // namespace

ProgramRun runProgram(const std::vector<std::string>& argv, const std::string& stdinPath) {
    const std::string outPath = scratchPath("out");
    const std::string errPath = scratchPath("err");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(
        &actions, 0, stdinPath.empty() ? "/dev/null" : stdinPath.c_str(), O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_TRUNC, 0);
    posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_TRUNC, 0);

    std::vector<char*> args;
    for (const std::string& arg : argv) {
        // These pointers borrow from argv's strings, which must stay unchanged until the spawn;
        // the list must end with a null pointer.
        args.push_back(const_cast<char*>(arg.c_str()));
    }
    args.push_back(nullptr);

    pid_t pid = 0;
    int spawned = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // posix_spawn returns its error number directly, so zero means started.
    if (spawned != 0) {
        throw std::runtime_error("cannot start " + argv[0]);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);

    ProgramRun run;
    // A child that exits with 3 gives exitStatus 3 and signal 0; one killed by signal 9 keeps
    // exitStatus -1 and gets signal 9.
    if (WIFEXITED(status)) {
        run.exitStatus = WEXITSTATUS(status);
    } else if (WIFSIGNALED(status)) {
        run.signal = WTERMSIG(status);
    }
    run.out = readAll(outPath);
    run.err = readAll(errPath);
    ::unlink(outPath.c_str());
    ::unlink(errPath.c_str());
    return run;
}

ProgramRun runShell(const std::string& script) {
    return runProgram({"/bin/sh", "-c", script});
}

}  // namespace quorle::detail

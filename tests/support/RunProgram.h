// Runs a built program as a child process and collects what it did.
#pragma once

#include <string>
#include <vector>

namespace quorle::detail {

struct ProgramRun {
    int exitStatus = -1;  // -1 when the child did not exit normally
    int signal = 0;       // the signal that ended it, if one did
    std::string out;      // standard output
    std::string err;      // standard error
};

// Runs `argv` (argv[0] is the program's path) with standard input from
// `stdinPath` (or /dev/null when empty).
ProgramRun runProgram(const std::vector<std::string>& argv, const std::string& stdinPath = "");

// Runs `script` with /bin/sh -c.
ProgramRun runShell(const std::string& script);

// `text` between single quotes, for a shell script (paths of the tests'
// own folders hold no quote).
inline std::string quoted(const std::string& text) {
    return "'" + text + "'";
}

}  // namespace quorle::detail

// Preloaded into a program under test (LD_PRELOAD), it plays someone who
// switches a path while the program starts: right before the program opens the
// path QUORLE_SWAP_PATH, the file QUORLE_SWAP_WITH is renamed onto it. A program
// that checks a path and opens it afterwards is then fooled on every run, not
// once in many races.
#include <dlfcn.h>
#include <fcntl.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

using OpenFunction = int (*)(const char*, int, ...);

// Opens through the next definition of `name`, the C library's.
int openSwapped(const char* name, const char* path, int flags, mode_t mode) {
    const char* target = std::getenv("QUORLE_SWAP_PATH");
    const char* replacement = std::getenv("QUORLE_SWAP_WITH");
    if (target != nullptr && replacement != nullptr && std::strcmp(path, target) == 0) {
        std::rename(replacement, target);  // once: the replacement is gone afterwards
    }
    const auto next = reinterpret_cast<OpenFunction>(::dlsym(RTLD_NEXT, name));
    return next(path, flags, mode);
}

// The mode is there only when the call creates a file.
mode_t modeOf(int flags, va_list arguments) {
    return (flags & (O_CREAT | O_TMPFILE)) != 0 ? static_cast<mode_t>(va_arg(arguments, int)) : 0;
}

}  // namespace

extern "C" int open(const char* path, int flags, ...) {
    va_list arguments;
    va_start(arguments, flags);
    const mode_t mode = modeOf(flags, arguments);
    va_end(arguments);
    return openSwapped("open", path, flags, mode);
}

extern "C" int open64(const char* path, int flags, ...) {
    va_list arguments;
    va_start(arguments, flags);
    const mode_t mode = modeOf(flags, arguments);
    va_end(arguments);
    return openSwapped("open64", path, flags, mode);
}

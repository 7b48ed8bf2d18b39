/*
 * Compares device and inode together, since an inode number is unique only within one device.
 */
#include "SameFile.h"

#include <sys/stat.h>

namespace quorle::cli {

bool isSameFile(int a, int b) {
    struct stat first {};
    struct stat second {};
    return ::fstat(a, &first) == 0 && ::fstat(b, &second) == 0 && first.st_dev == second.st_dev &&
           first.st_ino == second.st_ino;
}

}  // namespace quorle::cli

// Telling files apart as the system does: by device and inode, so that two
// names, links or openings of one file are the same file.
#pragma once

namespace quorle::cli {

// Whether descriptors `a` and `b` are open on the same file; false when
// either cannot be asked.
bool isSameFile(int a, int b);

}  // namespace quorle::cli

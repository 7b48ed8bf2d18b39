// What every program does first, before it opens anything.
#pragma once

namespace quorle::cli {

// Opens /dev/null on whichever of descriptors 0, 1 and 2 is closed. A
// program started with one of them closed (by a daemon, a cron job, `2>&-`)
// would otherwise get it back from its first open: its messages, or its
// report, would be written into the file opened there.
void openClosedStandardDescriptors();

// The start of every program's main(): the descriptors above, the file size
// signal ignored (see Signals.h), then `run(argc, argv)` with the report of
// an allocation that failed in it.
int startProgram(int (*run)(int argc, char** argv), int argc, char** argv);

}  // namespace quorle::cli

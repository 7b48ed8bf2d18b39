// The signals the programs take care of.
#pragma once

#include <signal.h>

namespace quorle::cli {

// Ignores SIGXFSZ, so that a write past the file size limit (`ulimit -f`)
// fails with EFBIG and is reported as any other failed write, instead of
// ending the process with no word.
void ignoreFileSizeSignal();

// The signals that a handler can take and whose default action ends the
// process: those sent from outside (HUP, INT, QUIT, TERM, ALRM, USR1, USR2,
// PIPE, the timers, the resource limits, the real-time signals, ...) and
// abort(). The ones the processor raises for a fault of the program's own
// instructions (SEGV, BUS, FPE, ILL, TRAP, SYS) are left out: after them
// nothing the program holds can be trusted, and a sanitizer or a debugger
// takes them.
const sigset_t& endingSignals();

}  // namespace quorle::cli

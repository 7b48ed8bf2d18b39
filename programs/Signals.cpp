/*
 * Builds the set of process-ending signals once and hands out that same set by reference;
 * separately, it sets SIGXFSZ to be ignored.
 */
#include "Signals.h"

#include <initializer_list>

namespace quorle::cli {

namespace {

sigset_t makeEndingSignals() {
    sigset_t set;
    sigemptyset(&set);
    for (const int signal : {SIGHUP, SIGINT, SIGQUIT, SIGABRT, SIGUSR1, SIGUSR2, SIGPIPE, SIGALRM,
                             SIGTERM, SIGXCPU, SIGXFSZ, SIGVTALRM, SIGPROF}) {
        sigaddset(&set, signal);
    }
#if defined(SIGPOLL)
    sigaddset(&set, SIGPOLL);
#endif
#if defined(SIGSTKFLT)
    sigaddset(&set, SIGSTKFLT);
#endif
#if defined(SIGPWR)
    sigaddset(&set, SIGPWR);
#endif
#if defined(SIGRTMIN)
    // The range is walked at run time because the C library may reserve some real-time signals, so
    // its bounds need not be constants.
    for (int signal = SIGRTMIN; signal <= SIGRTMAX; ++signal) {
        sigaddset(&set, signal);
    }
#endif
    return set;
}

}  // namespace

void ignoreFileSizeSignal() {
    ::signal(SIGXFSZ, SIG_IGN);
}

const sigset_t& endingSignals() {
    static const sigset_t set = makeEndingSignals();
    return set;
}

}  // namespace quorle::cli

// Threads a decoder keeps from one call to the next, so that a run on
// several threads starts none: a decoder going through many small files, or
// a stream window after window, would otherwise start and end its workers
// each time. A run hands the pool its work; each thread given it calls
// work() once and goes back to waiting when that returns. The threads are
// started as runs first ask for them, up to the most any run asked for, and
// ended with the pool.
//
// A process made by fork() has none of its parent's threads, only the
// memory that named them: there the pool starts a crew of its own and
// leaves the parent's untouched (joining or signalling it would wait on
// threads that do not exist), so that a decoder used before a fork() can be
// used and freed in the child too.
#pragma once

#include <sys/types.h>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace quorle::detail {

class PoolWork {
  public:
    // A worker's share of a run: returns once the run has no more for it.
    virtual void work() = 0;

  protected:
    ~PoolWork() = default;
};

class WorkerPool {
  public:
    WorkerPool() = default;
    ~WorkerPool();
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    // Gives `work` to `count` threads, starting those the pool lacks; a
    // thread that cannot be started leaves fewer. One run at a time: the
    // last one must have been waited for.
    void start(PoolWork& work, unsigned count);
    // Returns once every thread that took up the work is done with it;
    // threads that had not yet taken it up never do.
    void wait();
    // Returns once every thread started waits for work or runs it, none
    // still starting. For tests that fork(): a thread still starting may
    // hold locks the child then inherits held (those of a sanitizer's
    // allocator, which this compiler's sanitizers do not take across fork(),
    // as the C library does its own).
    void waitUntilStarted();

  private:
    // The threads and what they wait on, all of one process.
    struct Crew {
        std::mutex mutex;
        std::condition_variable wake;  // work to take up, or the pool ending
        std::condition_variable done;  // a thread finished its work, or started
        std::vector<std::thread> threads;
        PoolWork* job = nullptr;
        unsigned waiting = 0;  // threads yet to take up `job`
        unsigned running = 0;  // threads inside job->work()
        size_t serving = 0;    // threads that have started serving
        bool ending = false;
        Crew* parentsCrew = nullptr;  // left behind by an earlier fork()
    };

    static void serve(Crew& crew);
    // After a fork(), puts the parent's crew aside, never to be touched.
    void leaveParentsCrew();
    // The crew of this process, started empty where there is none.
    Crew& ownCrew();

    std::unique_ptr<Crew> crew;
    pid_t owner = 0;  // the process whose threads `crew` holds
};

}  // namespace quorle::detail

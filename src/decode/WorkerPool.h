// Threads a decoder keeps from one call to the next, so that a run on
// several threads starts none: a decoder going through many small files, or
// a stream window after window, would otherwise start and end its workers
// each time. A run hands the pool its work; each thread given it calls
// work() once and goes back to waiting when that returns. The threads are
// started as runs first ask for them, up to the most any run asked for, and
// ended with the pool.
#pragma once

#include <condition_variable>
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

  private:
    void serve();

    std::mutex mutex;
    std::condition_variable wake;  // work to take up, or the pool ending
    std::condition_variable done;  // a thread finished its work
    std::vector<std::thread> threads;
    PoolWork* job = nullptr;
    unsigned waiting = 0;  // threads yet to take up `job`
    unsigned running = 0;  // threads inside job->work()
    bool ending = false;
};

}  // namespace quorle::detail

/*
 * Hands one job at a time to long-lived threads, through counters guarded by the crew's mutex.
 * start() sets the job and how many threads may take it, serve() lowers that number as a thread
 * takes its share, and wait() withdraws the shares not taken and sleeps until no thread is
 * running. Each start() needs its wait() before the job is destroyed or the next one is set.
 */
#include "decode/WorkerPool.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <new>
#include <system_error>

namespace quorle::detail {

namespace {

// Crews a fork() left behind: never destroyed, since that would join
// threads of another process, and kept reachable, so that a leak checker
// sees them as kept on purpose.
std::atomic<void*> leftBehind{nullptr};

}  // namespace

WorkerPool::~WorkerPool() {
    leaveParentsCrew();
    if (!crew) {
        return;
    }
    {
        const std::lock_guard lock(crew->mutex);
        crew->ending = true;
    }
    crew->wake.notify_all();
    for (std::thread& thread : crew->threads) {
        thread.join();
    }
}

void WorkerPool::leaveParentsCrew() {
    if (crew && owner != getpid()) {
        Crew* const parents = crew.release();
        parents->parentsCrew = static_cast<Crew*>(leftBehind.exchange(parents));
    }
}

WorkerPool::Crew& WorkerPool::ownCrew() {
    leaveParentsCrew();
    if (!crew) {
        crew = std::make_unique<Crew>();
        owner = getpid();
    }
    return *crew;
}

void WorkerPool::start(PoolWork& work, unsigned count) {
    Crew& own = ownCrew();
    const std::lock_guard lock(own.mutex);
    while (own.threads.size() < count) {
        try {
            // The new thread blocks on the mutex held here, so it cannot look at `waiting` before
            // the job is set.
            own.threads.emplace_back([&own] { serve(own); });
        } catch (const std::system_error&) {
            break;  // fewer workers
        } catch (const std::bad_alloc&) {
            break;
        }
    }
    own.job = &work;
    own.waiting = std::min<unsigned>(count, static_cast<unsigned>(own.threads.size()));
    own.wake.notify_all();
}

void WorkerPool::wait() {
    Crew& own = *crew;
    std::unique_lock lock(own.mutex);
    // A thread that wakes late finds zero and sleeps again: of four shares with three taken, the
    // fourth is dropped, and `job` can be cleared.
    own.waiting = 0;
    own.done.wait(lock, [&own] { return own.running == 0; });
    own.job = nullptr;
}

void WorkerPool::waitUntilStarted() {
    if (!crew || owner != getpid()) {
        return;
    }
    std::unique_lock lock(crew->mutex);
    crew->done.wait(lock, [this] { return crew->serving == crew->threads.size(); });
}

void WorkerPool::serve(Crew& crew) {
    std::unique_lock lock(crew.mutex);
    ++crew.serving;
    crew.done.notify_all();
    for (;;) {
        crew.wake.wait(lock, [&crew] { return crew.ending || crew.waiting > 0; });
        if (crew.ending) {
            return;
        }
        --crew.waiting;
        ++crew.running;
        PoolWork* const work = crew.job;
        // Unlocked during the work, so that the crew's threads run it at the same time.
        lock.unlock();
        work->work();
        lock.lock();
        if (--crew.running == 0) {
            crew.done.notify_all();
        }
    }
}

}  // namespace quorle::detail

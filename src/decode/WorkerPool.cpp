#include "decode/WorkerPool.h"

#include <algorithm>
#include <new>
#include <system_error>

namespace quorle::detail {

WorkerPool::~WorkerPool() {
    {
        const std::lock_guard lock(mutex);
        ending = true;
    }
    wake.notify_all();
    for (std::thread& thread : threads) {
        thread.join();
    }
}

void WorkerPool::start(PoolWork& work, unsigned count) {
    const std::lock_guard lock(mutex);
    while (threads.size() < count) {
        try {
            threads.emplace_back([this] { serve(); });
        } catch (const std::system_error&) {
            break;  // fewer workers
        } catch (const std::bad_alloc&) {
            break;
        }
    }
    job = &work;
    waiting = std::min<unsigned>(count, static_cast<unsigned>(threads.size()));
    wake.notify_all();
}

void WorkerPool::wait() {
    std::unique_lock lock(mutex);
    waiting = 0;
    done.wait(lock, [this] { return running == 0; });
    job = nullptr;
}

void WorkerPool::serve() {
    for (std::unique_lock lock(mutex);;) {
        wake.wait(lock, [this] { return ending || waiting > 0; });
        if (ending) {
            return;
        }
        --waiting;
        ++running;
        PoolWork* const work = job;
        lock.unlock();
        work->work();
        lock.lock();
        if (--running == 0) {
            done.notify_all();
        }
    }
}

}  // namespace quorle::detail

/*
 * Copies bytes into fixed buffers that a second thread writes to the sink in order. A buffer's
 * index goes from filling to queued, to the writer, and back to spare; the mutex guards both lists
 * and the two flags, while filling and used belong to the calling thread alone.
 */
#include "BackgroundWriter.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <system_error>

namespace quorle::cli {

BackgroundWriter::BackgroundWriter(FileSink& sink) : sink(sink) {
    try {
        memory = allocateHugePages(BUFFER_COUNT * BUFFER_BYTES);
        // Buffer 0 is left out, as filling starts there.
        for (size_t k = 1; k < BUFFER_COUNT; ++k) {
            spare.push_back(k);
        }
        writer = std::thread([this] { writeQueued(); });
    } catch (const std::bad_alloc&) {
    } catch (const std::system_error&) {
    }
}

BackgroundWriter::~BackgroundWriter() {
    finish();
}

int BackgroundWriter::writeTo(void* context, const void* bytes, size_t size) {
    auto* writer = static_cast<BackgroundWriter*>(context);
    if (!writer->writer.joinable()) {
        return FileSink::writeTo(&writer->sink, bytes, size);
    }
    writer->write(static_cast<const uint8_t*>(bytes), size);
    const std::lock_guard lock(writer->mutex);
    return writer->failed ? -1 : 0;
}

void BackgroundWriter::write(const uint8_t* bytes, size_t count) {
    // 2.5 MiB given to an empty buffer queues two full ones and leaves 512 KiB in a third.
    while (count > 0) {
        const size_t fits = std::min(count, BUFFER_BYTES - used);
        std::memcpy(buffer(filling) + used, bytes, fits);
        used += fits;
        bytes += fits;
        count -= fits;
        if (used == BUFFER_BYTES) {
            handOver();
        }
    }
}

void BackgroundWriter::handOver() {
    std::unique_lock lock(mutex);
    queued.push_back({filling, used});
    changed.notify_all();
    changed.wait(lock, [this] { return !spare.empty(); });
    filling = spare.back();
    spare.pop_back();
    used = 0;
}

void BackgroundWriter::finish() {
    // After the join the thread is no longer joinable, so a second call, as from the destructor,
    // does nothing.
    if (!writer.joinable()) {
        return;
    }
    {
        const std::lock_guard lock(mutex);
        if (used > 0) {
            queued.push_back({filling, used});
            used = 0;
        }
        finishing = true;
    }
    changed.notify_all();
    writer.join();
}

// The writer thread. After a failure it writes nothing more: the sink keeps
// the failure, and the buffers only go back to the spare list.
void BackgroundWriter::writeQueued() {
    for (std::unique_lock lock(mutex);;) {
        changed.wait(lock, [this] { return !queued.empty() || finishing; });
        // An empty queue here means finishing is set; buffers still queued at that point are
        // written first.
        if (queued.empty()) {
            return;
        }
        const Filled next = queued.front();
        queued.pop_front();
        const bool write = !failed;
        // Without the lock held, the caller can fill and queue others during the write; this
        // buffer is on neither list, so nothing overwrites it.
        lock.unlock();
        if (write) {
            sink.write(buffer(next.buffer), next.size);
        }
        lock.lock();
        failed = failed || sink.failed();
        spare.push_back(next.buffer);
        changed.notify_all();
    }
}

}  // namespace quorle::cli

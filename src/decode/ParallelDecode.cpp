// The run's shared state is one mutex and one condition: workers wait for a
// chunk they may take (one whose slot the chunk before it in that slot has
// left), the calling thread waits for the next chunk to anchor and, rather
// than wait idle, decodes a chunk itself when one may be taken. A slot is
// written by the one thread that decodes into it and read by the calling
// thread only after that thread has marked it ready under the lock.
#include "decode/ParallelDecode.h"

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>
#include <vector>

#include "decode/ChunkDecoder.h"
#include "decode/DecodeLanes.h"

namespace quorle::detail {

namespace {

// A chunk may run a little past its target: the entry that reaches it.
constexpr uint64_t OVERRUN_BITS = 128;
// Output room the true path asks for at a time.
constexpr size_t TRUE_PATH_ROOM = 4096;

class ChunkRun {
  public:
    ChunkRun(const DecodeTable& table, const uint8_t* data, size_t end, uint64_t startBit,
             const ChunkLayout& layout, ChunkSlots& slots)
        : table(table),
          data(data),
          end(end),
          startBit(startBit),
          chunkBits(std::max<uint64_t>(layout.chunkBits, 8)),
          divisor(layout.lengthDivisor > 0 ? layout.lengthDivisor
                                           : static_cast<uint32_t>(table.lengthDivisor())),
          bytesPerBit(maxBytesPerBit(table)),
          slots(slots) {
        const uint64_t bodyBits = end * 8 - std::min<uint64_t>(startBit, end * 8);
        chunkCount = static_cast<size_t>(std::max<uint64_t>(1, bodyBits / chunkBits));
        for (ChunkSlot& slot : slots) {
            slot.record.markCapacity = std::max<size_t>(layout.markCount, 1);
            slot.ready = false;  // a run that stopped early may have left it so
        }
        truePos = startBit;
    }
    ChunkRun(const ChunkRun&) = delete;
    ChunkRun& operator=(const ChunkRun&) = delete;

    ~ChunkRun() {
        {
            const std::lock_guard lock(mutex);
            stopping = true;
        }
        changed.notify_all();
        for (std::thread& worker : workers) {
            worker.join();
        }
    }

    void startWorkers(unsigned count) {
        for (unsigned k = 0; k < count; ++k) {
            try {
                workers.emplace_back([this] { work(); });
            } catch (const std::system_error&) {
                return;  // fewer workers
            } catch (const std::bad_alloc&) {
                return;
            }
        }
    }

    uint64_t run(OutputBuffer& output) {
        for (size_t k = 0; k < chunkCount; ++k) {
            ChunkSlot& slot = slots[k % slots.size()];
            for (std::unique_lock lock(mutex); !(slot.ready && slot.chunk == k);) {
                if (mayTake()) {
                    const size_t chunk = nextChunk++;
                    lock.unlock();
                    decode(chunk);
                    lock.lock();
                } else {
                    changed.wait(lock);
                }
            }
            const bool goOn = anchor(slot, output);
            {
                const std::lock_guard lock(mutex);
                slot.ready = false;
                anchored = k + 1;
            }
            changed.notify_all();
            if (!goOn) {
                break;
            }
        }
        return truePos;
    }

  private:
    // Chunk 0 starts at the body's first bit, every other one at a bit
    // congruent to it modulo the lengths' divisor.
    uint64_t chunkStart(size_t chunk) const {
        const uint64_t offset = chunk * chunkBits;
        return startBit + offset - offset % divisor;
    }
    uint64_t chunkTarget(size_t chunk) const {
        return chunk + 1 < chunkCount ? chunkStart(chunk + 1) : UINT64_MAX;
    }
    bool mayTake() const {
        return !stopping && nextChunk < chunkCount && nextChunk < anchored + slots.size();
    }

    void work() {
        for (std::unique_lock lock(mutex);;) {
            changed.wait(lock, [this] { return stopping || nextChunk == chunkCount || mayTake(); });
            if (!mayTake()) {
                return;
            }
            const size_t chunk = nextChunk++;
            lock.unlock();
            decode(chunk);
            lock.lock();
        }
    }

    // Decodes a chunk into its slot. A slot whose memory cannot be had holds
    // nothing: the true path then decodes that chunk alone.
    void decode(size_t chunk) {
        ChunkSlot& slot = slots[chunk % slots.size()];
        slot.start = chunkStart(chunk);
        slot.stop = slot.start;
        slot.produced = 0;
        slot.record.clear();
        const uint64_t target = chunkTarget(chunk);
        const uint64_t bits = std::min<uint64_t>(target, end * 8) - slot.start + OVERRUN_BITS;
        const size_t capacity =
            static_cast<size_t>(std::ceil(static_cast<double>(bits) * bytesPerBit)) +
            laneSlackBytes();
        try {
            if (slot.capacity < capacity) {
                slot.buffer.reset();
                slot.capacity = 0;
                slot.buffer.reset(new uint8_t[capacity]);
                slot.capacity = capacity;
            }
            Chain chain{slot.start, slot.buffer.get(), slot.buffer.get() + slot.capacity};
            slot.record.outBegin = slot.buffer.get();
            decodeChain(table, data, end, chain, target, &slot.record);
            slot.stop = chain.bit;
            slot.produced = static_cast<size_t>(chain.out - slot.buffer.get());
        } catch (const std::bad_alloc&) {
            slot.record.clear();
        }
        {
            const std::lock_guard lock(mutex);
            slot.chunk = chunk;
            slot.ready = true;
        }
        changed.notify_all();
    }

    // Joins the true path to the chunk in `slot`; false when the run ends
    // here, the true path standing where the sequential decoder goes on.
    bool anchor(const ChunkSlot& slot, OutputBuffer& output) {
        if (!advanceTo(slot.start, output)) {
            return false;
        }
        const LaneMark* sync = nullptr;
        for (const std::vector<LaneMark>* points : {&slot.record.marks, &slot.record.checkpoints}) {
            for (const LaneMark& point : *points) {
                if (point.bit < truePos) {
                    continue;
                }
                if (!advanceTo(point.bit, output)) {
                    return false;
                }
                if (truePos == point.bit) {
                    sync = &point;
                    break;
                }
            }
            if (sync != nullptr) {
                break;
            }
        }
        if (sync == nullptr) {
            // No boundary shared: the chunk is decoded again, on the true path.
            return advanceTo(chunkTarget(slot.chunk), output);
        }
        // From the shared boundary on, the chunk took the true path's entries,
        // so the first end-of-data code it passed from there is the real one.
        const auto last = std::find_if(slot.record.ends.begin(), slot.record.ends.end(),
                                       [&](const LaneMark& e) { return e.bit >= sync->bit; });
        if (last != slot.record.ends.end()) {
            output.write(slot.buffer.get() + sync->out, last->out - sync->out);
            truePos = last->bit;
            return false;
        }
        output.write(slot.buffer.get() + sync->out, slot.produced - sync->out);
        truePos = slot.stop;
        return true;
    }

    // Decodes on the true path up to the first entry that starts at `bit` or
    // past it; false if it stopped before.
    bool advanceTo(uint64_t bit, OutputBuffer& output) {
        while (truePos < bit) {
            output.reserve(TRUE_PATH_ROOM);
            Chain chain{truePos, output.cursor(), output.limit()};
            const ChainStop stop = decodeChain(table, data, end, chain, bit, nullptr);
            output.commit(chain.out);
            truePos = chain.bit;
            if (stop != ChainStop::TARGET && stop != ChainStop::ROOM) {
                return false;
            }
        }
        return true;
    }

    const DecodeTable& table;
    const uint8_t* data;
    size_t end;
    uint64_t startBit;
    uint64_t chunkBits;
    uint32_t divisor;
    double bytesPerBit;
    size_t chunkCount = 1;
    uint64_t truePos = 0;  // the true path's position, a code boundary

    std::mutex mutex;
    std::condition_variable changed;
    ChunkSlots& slots;
    size_t nextChunk = 0;  // the next chunk to decode
    size_t anchored = 0;   // chunks anchored, and their slots free
    bool stopping = false;
    std::vector<std::thread> workers;
};

}  // namespace

#ifdef QUORLE_TEST_HOOKS
namespace {
const ChunkLayout* testLayout = nullptr;
}  // namespace

void setTestChunkLayout(const ChunkLayout* layout) {
    testLayout = layout;
}
const ChunkLayout* testChunkLayout() {
    return testLayout;
}
#endif

uint64_t decodeInChunks(const DecodeTable& table, const uint8_t* data, size_t end,
                        uint64_t startBit, unsigned threads, const ChunkLayout& layout,
                        OutputBuffer& output, ChunkSlots& slots) {
    threads = std::max(threads, 1u);
    const size_t slotCount = layout.slotCount > 0 ? layout.slotCount : 2 * size_t{threads} + 2;
    std::unique_ptr<ChunkRun> run;
    try {
        slots.resize(slotCount);
        run = std::make_unique<ChunkRun>(table, data, end, startBit, layout, slots);
    } catch (const std::bad_alloc&) {
        return startBit;  // all of it sequential
    }
    run->startWorkers(threads - 1);
    return run->run(output);
}

}  // namespace quorle::detail

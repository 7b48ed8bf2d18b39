// The run's shared state is one mutex and one condition: workers wait for a
// chunk they may take (one whose slot the chunk before it in that slot has
// left), the calling thread waits for the next chunk to anchor and, rather
// than wait idle, takes up the caller's idle work while any is left, then
// decodes a chunk itself when one may be taken. A slot is
// written by the one thread that decodes into it and read by the calling
// thread only after that thread has marked it ready under the lock.
#include "decode/ParallelDecode.h"

#include <algorithm>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>
#include <vector>

#include "decode/ChainDecoder.h"
#include "decode/ChunkDecoder.h"
#include "decode/DecodeLanes.h"

namespace quorle::detail {

namespace {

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
          body{table,
               data,
               end,
               divisor,
               std::max<size_t>(layout.markCount, 1),
               maxBytesPerBit(table)},
          slots(slots) {
        const uint64_t bodyBits = end * 8 - std::min<uint64_t>(startBit, end * 8);
        chunkCount = static_cast<size_t>(std::max<uint64_t>(1, bodyBits / chunkBits));
        for (ChunkSlot& slot : slots) {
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

    uint64_t run(OutputBuffer& output, IdleWork* idle) {
        for (size_t k = 0; k < chunkCount; ++k) {
            ChunkSlot& slot = slots[k % slots.size()];
            for (std::unique_lock lock(mutex); !(slot.ready && slot.chunk == k);) {
                if (idle != nullptr) {
                    lock.unlock();
                    if (!idle->step()) {
                        idle = nullptr;
                    }
                    lock.lock();
                } else if (mayTake()) {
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
                return truePos;
            }
        }
        // The last chunk's lanes leave a round or so before the input's end:
        // the true path takes what it can of it, so that a caller reading on
        // finds only an unfinished code left.
        advanceTo(UINT64_MAX, output);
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

    // Decodes a chunk into its slot, on a worker or on the calling thread.
    void decode(size_t chunk) {
        ChunkSlot& slot = slots[chunk % slots.size()];
        decodeChunk(body, chunkStart(chunk), chunkTarget(chunk), slot);
        {
            const std::lock_guard lock(mutex);
            slot.chunk = chunk;
            slot.ready = true;
        }
        changed.notify_all();
    }

    // The true path, as it anchors a chunk.
    struct TruePath {
        static constexpr bool SPECULATIVE = false;

        uint64_t position() const { return run.truePos; }
        Advance advanceTo(uint64_t bit) { return run.advanceTo(bit, output); }
        void standAt(uint64_t bit) { run.truePos = bit; }
        void take(const uint8_t* bytes, size_t count) { output.write(bytes, count); }

        ChunkRun& run;
        OutputBuffer& output;
    };

    // Joins the true path to the chunk in `slot` (StretchJoin.h); false when
    // the run ends here, the true path standing where the sequential decoder
    // goes on: before a code it does not take, or on the real end-of-data
    // code the chunk passed.
    bool anchor(const ChunkSlot& slot, OutputBuffer& output) {
        TruePath path{*this, output};
        const Stretch chunk{
            slot.marks, slot.checkpoints, {slot.pieces.data(), slot.pieceCount}, slot.stop};
        switch (joinStretch(path, chunk)) {
            case Join::JOINED:
                return true;
            case Join::UNMET:
                // No boundary shared: the chunk is decoded again, on the true path.
                return advanceTo(chunkTarget(slot.chunk), output) == Advance::REACHED;
            case Join::AT_END:
            case Join::STOPPED:
            case Join::ENDED:
                break;
        }
        return false;
    }

    // Decodes on the true path up to the first entry that starts at `bit` or
    // past it; it stops before the end-of-data code, a missing node or the
    // input's last bytes.
    Advance advanceTo(uint64_t bit, OutputBuffer& output) {
        while (truePos < bit) {
            output.reserve(TRUE_PATH_ROOM);
            Chain chain{truePos, output.cursor(), output.limit()};
            const ChainStop stop = decodeChain(table, data, end, chain, bit, nullptr);
            output.commit(chain.out);
            truePos = chain.bit;
            if (stop != ChainStop::TARGET && stop != ChainStop::ROOM) {
                return Advance::STOPPED;
            }
        }
        return Advance::REACHED;
    }

    const DecodeTable& table;
    const uint8_t* data;
    size_t end;
    uint64_t startBit;
    uint64_t chunkBits;
    uint32_t divisor;
    ChunkBody body;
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

ChunksStop decodeInChunks(const DecodeTable& table, const uint8_t* data, size_t end,
                          uint64_t startBit, unsigned threads, const ChunkLayout& layout,
                          OutputBuffer& output, ChunkSlots& slots, IdleWork* idle) {
    threads = std::max(threads, 1u);
    const size_t slotCount = layout.slotCount > 0 ? layout.slotCount : 2 * size_t{threads} + 2;
    std::unique_ptr<ChunkRun> run;
    uint64_t at = startBit;  // all of it sequential, unless the run can be had
    try {
        slots.resize(slotCount);
        run = std::make_unique<ChunkRun>(table, data, end, startBit, layout, slots);
    } catch (const std::bad_alloc&) {
        // no run: the sequential decoder takes all of it
    }
    if (run) {
        run->startWorkers(threads - 1);
        at = run->run(output, idle);
    }
    return {at, at / 8 + NEAR_END_BYTES > end};
}

}  // namespace quorle::detail

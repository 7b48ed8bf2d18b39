// The run's shared state is one mutex and two conditions: workers wait for a
// chunk they may take (one whose window is there, and whose slot the chunk
// before it in that slot has left) and leave once the last window's chunks
// are all taken; the calling thread waits for the next chunk to anchor and,
// rather than wait idle, reads the windows ahead while it can, then decodes
// a chunk itself when one may be taken. A slot is written by the one thread
// that decodes into it and read by the calling thread only after that
// thread has marked it ready under the lock. A window's memory stays as it
// is from the time the run takes it until every one of its chunks is
// anchored.
#include "decode/ParallelDecode.h"

#include <algorithm>
#include <array>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <new>

#include "decode/ChainDecoder.h"
#include "decode/ChunkDecoder.h"
#include "decode/DecodeLanes.h"
#include "decode/WindowRing.h"

namespace quorle::detail {

namespace {

// Output room the true path asks for at a time.
constexpr size_t TRUE_PATH_ROOM = 4096;

// A window the run took, and its chunks' numbers.
struct RunWindow {
    ChunkWindow input;
    size_t firstChunk = 0;
    size_t chunkCount = 0;
};

// Where a chunk lies, and where its decoding aims for: the next chunk's
// start, the window's end of chunks, or the input's end.
struct ChunkPlace {
    ChunkWindow input;
    uint64_t start = 0;
    uint64_t target = 0;
};

// The bits of `input` its chunks are cut from.
uint64_t windowBits(const ChunkWindow& input) {
    const uint64_t last = input.next != UINT64_MAX ? input.next : input.end * 8;
    return last - std::min(input.first, last);
}

class ChunkRun final : public PoolWork {
  public:
    ChunkRun(const DecodeTable& table, const ChunkLayout& layout, ChunkSlots& slots,
             WorkerPool& pool, WindowRing* ring)
        : table(table),
          chunkBits(std::max<uint64_t>(layout.chunkBits, 8)),
          divisor(chunkDivisor(table, layout)),
          markCount(std::max<size_t>(layout.markCount, 1)),
          bytesPerBit(maxBytesPerBit(table)),
          ring(ring),
          slots(slots),
          pool(pool) {
        for (ChunkSlot& slot : slots) {
            slot.ready = false;  // a run that stopped early may have left it so
        }
    }
    ChunkRun(const ChunkRun&) = delete;
    ChunkRun& operator=(const ChunkRun&) = delete;

    ~ChunkRun() {
        {
            const std::lock_guard lock(mutex);
            stopping = true;
        }
        forWorkers.notify_all();
        pool.wait();
    }

    void startWorkers(unsigned count) { pool.start(*this, count); }

    // The chunks `input` is cut into.
    size_t chunksIn(const ChunkWindow& input) const {
        return static_cast<size_t>(std::max<uint64_t>(1, windowBits(input) / chunkBits));
    }

    // Gets the buffers of the slots the chunks of `first`, the first window,
    // fill here, on the calling thread, before any worker starts. Each buffer is a
    // mapping of its own, and changing the process's mappings holds up
    // every page fault meanwhile: made by the workers as they took their
    // first chunks, they held up one another's faults into the fresh
    // buffers, and those chunks took 3 to 13 ms each instead of 0.4 (eight
    // threads, 100 MiB of text). A slot that cannot be had here is tried
    // again for its chunk.
    void reserveSlots(const ChunkWindow& first) {
        const ChunkBody body{table, nullptr, 0, divisor, markCount, bytesPerBit};
        try {
            for (size_t k = 0; k < std::min(chunksIn(first), slots.size()); ++k) {
                reserveChunk(body, chunkBits + divisor, slots[k]);
            }
        } catch (const std::bad_alloc&) {
        }
    }
    // Keeps `*bit`, in a run of one window, where nothing reads behind: the
    // true path's position, or the start of the chunk after the one it
    // anchors, where a worker may still be reading, if that comes first.
    void reportDoneAt(uint64_t* bit) { doneBit = bit; }

    // Takes a window: its chunks may be decoded from now on.
    void publish(const ChunkWindow& input) {
        {
            const std::lock_guard lock(mutex);
            RunWindow& window = windows[published % windows.size()];
            window = {input, publishedChunks, chunksIn(input)};
            publishedChunks += window.chunkCount;
            lastPublished = input.next == UINT64_MAX;
            ++published;
        }
        forWorkers.notify_all();
    }

    // Anchors chunk after chunk, from bit `startBit` of the first window
    // published; where the true path stopped.
    StreamStop run(OutputBuffer& output, uint64_t startBit) {
        truePos = startBit;
        for (size_t k = 0;; ++k) {
            while (k == publishedChunks) {
                const ChunkWindow* input = lastPublished ? nullptr : ring->next();
                if (input == nullptr) {
                    // The last chunk's lanes leave a round or so before the
                    // input's end: the true path takes what it can of it, so
                    // that a caller reading on finds only an unfinished code left.
                    advanceTo(UINT64_MAX, output);
                    return {current, truePos};
                }
                publish(*input);
            }
            ChunkSlot& slot = slots[k % slots.size()];
            waitFor(slot, k);
            if (doneBit != nullptr) {
                workersFrom = k + 1 < publishedChunks ? placeOf(k + 1).start : UINT64_MAX;
            }
            const bool goOn = enter(windowOf(k), output) && anchor(slot, output);
            bool wake = false;
            {
                const std::lock_guard lock(mutex);
                slot.ready = false;
                anchored = k + 1;
                wake = workersAsleep > 0 && workersAsleep == workersIn;
            }
            if (wake) {
                forWorkers.notify_one();
            }
            if (!goOn) {
                return {current, truePos};
            }
        }
    }

  private:
    RunWindow& window(size_t number) { return windows[number % windows.size()]; }

    // The window chunk `chunk` lies in, among those taken and not left.
    size_t windowOf(size_t chunk) {
        size_t number = oldest;
        while (chunk >= window(number).firstChunk + window(number).chunkCount) {
            ++number;
        }
        return number;
    }

    ChunkPlace placeOf(size_t chunk) {
        const RunWindow& in = window(windowOf(chunk));
        const size_t k = chunk - in.firstChunk;
        return {in.input, chunkStart(in, k),
                k + 1 < in.chunkCount ? chunkStart(in, k + 1) : in.input.next};
    }
    // A window's chunk 0 starts at its first bit, every other one at a bit
    // congruent to it modulo the lengths' divisor.
    uint64_t chunkStart(const RunWindow& in, size_t k) const {
        const uint64_t offset = k * chunkBits;
        return in.input.first + offset - offset % divisor;
    }

    bool allTaken() const { return lastPublished && nextChunk == publishedChunks; }
    bool mayTake() const {
        return !stopping && nextChunk < publishedChunks && nextChunk < anchored + slots.size();
    }

    void work() override {
        std::unique_lock lock(mutex);
        ++workersIn;
        for (;;) {
            while (!(stopping || mayTake() || allTaken())) {
                ++workersAsleep;
                forWorkers.wait(lock);
                --workersAsleep;
            }
            if (!mayTake()) {
                --workersIn;
                return;  // the run ends, or has no more chunks for anyone
            }
            takeAndDecode(lock, true);
        }
    }

    // Takes the next chunk and decodes it into its slot, on a worker or on
    // the calling thread; `lock` is held before and after. A worker that
    // leaves another chunk to take wakes the next worker, if one waits.
    void takeAndDecode(std::unique_lock<std::mutex>& lock, bool onWorker = false) {
        const size_t chunk = nextChunk++;
        const ChunkPlace place = placeOf(chunk);
        const bool wakeNext = onWorker && workersAsleep > 0 && mayTake();
        lock.unlock();
        if (wakeNext) {
            forWorkers.notify_one();
        }
        ChunkSlot& slot = slots[chunk % slots.size()];
        const ChunkBody body{table,   place.input.data, place.input.end,
                             divisor, markCount,        bytesPerBit};
        decodeChunk(body, place.start, place.target, slot);
        lock.lock();
        slot.chunk = chunk;
        slot.ready = true;
        if (callerAsleep) {
            forCaller.notify_one();
        }
    }

    // Waits for chunk `chunk` in `slot`, reading ahead meanwhile while there
    // is anything to read, and decoding a chunk itself while one may be taken.
    void waitFor(const ChunkSlot& slot, size_t chunk) {
        for (std::unique_lock lock(mutex); !(slot.ready && slot.chunk == chunk);) {
            if (readAhead) {
                lock.unlock();
                readAhead = readSome();
                lock.lock();
            } else if (mayTake()) {
                takeAndDecode(lock);
            } else {
                callerAsleep = true;
                forCaller.wait(lock);
                callerAsleep = false;
            }
        }
    }

    // A piece of reading ahead, or a window read whole taken; false when
    // neither can be done now.
    bool readSome() {
        if (ring == nullptr || lastPublished) {
            return false;
        }
        if (const ChunkWindow* input = ring->takeReady()) {
            publish(*input);
            return true;
        }
        return ring->readSome();
    }

    // Moves the true path into window `number`, the next one, when it comes
    // to the window's first chunk: from the bit where the window before
    // stops being cut, or from short of it where that window's input ends
    // first. False when it stopped before it came into this window's bytes.
    bool enter(size_t number, OutputBuffer& output) {
        if (number == current) {
            return true;
        }
        const RunWindow& before = window(current);
        const RunWindow& after = window(number);
        advanceTo(before.input.next, output);
        const uint64_t shift = (after.input.offset - before.input.offset) * 8;
        if (truePos < shift) {
            return false;
        }
        truePos -= shift;
        {
            const std::lock_guard lock(mutex);
            ++oldest;
            current = number;
        }
        ring->release();
        readAhead = true;  // a buffer is free
        return true;
    }

    // The true path, as it anchors a chunk.
    struct TruePath {
        static constexpr bool SPECULATIVE = false;

        uint64_t position() const { return run.truePos; }
        Advance advanceTo(uint64_t bit) { return run.advanceTo(bit, output); }
        void standAt(uint64_t bit) { run.truePos = bit; }
        void take(const uint8_t* bytes, size_t count) {
            run.reportDone();
            output.write(bytes, count);
        }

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
                return advanceTo(placeOf(slot.chunk).target, output) == Advance::REACHED;
            case Join::AT_END:
            case Join::STOPPED:
            case Join::ENDED:
                break;
        }
        return false;
    }

    // Decodes on the true path, in the window it is in, up to the first entry
    // that starts at `bit` or past it; it stops before the end-of-data code,
    // a missing node or the window's last bytes.
    Advance advanceTo(uint64_t bit, OutputBuffer& output) {
        const ChunkWindow& input = window(current).input;
        while (truePos < bit) {
            reportDone();
            output.reserve(TRUE_PATH_ROOM);
            Chain chain{truePos, output.cursor(), output.limit()};
            const ChainStop stop = decodeChain(table, input.data, input.end, chain, bit, nullptr);
            output.commit(chain.out);
            truePos = chain.bit;
            if (stop != ChainStop::TARGET && stop != ChainStop::ROOM) {
                return Advance::STOPPED;
            }
        }
        return Advance::REACHED;
    }

    void reportDone() {
        if (doneBit != nullptr) {
            *doneBit = std::min(truePos, workersFrom);
        }
    }

    const DecodeTable& table;
    uint64_t chunkBits;
    uint32_t divisor;
    size_t markCount;
    double bytesPerBit;
    WindowRing* ring;  // null for one window, the whole input

    // The windows taken, `oldest` to `published`, at most as many as the
    // ring holds.
    std::array<RunWindow, WindowRing::COUNT> windows;
    size_t oldest = 0;
    size_t published = 0;
    size_t publishedChunks = 0;
    bool lastPublished = false;
    size_t current = 0;     // the window the true path is in
    uint64_t truePos = 0;   // the true path's position there, a code boundary
    bool readAhead = true;  // the ring may have something to read
    uint64_t* doneBit = nullptr;
    uint64_t workersFrom = 0;  // where the chunks not yet anchored begin, the first of them

    std::mutex mutex;
    // A wake-up is a system call, and on a virtual machine waking a
    // processor that sleeps cost the waker 100 us and more (the calling
    // thread spent 20 to 50 ms of a run of 26 ms waking workers, one for
    // each slot it freed, eight threads, 100 MiB of text): a thread is woken
    // only when one waits, and the calling thread, which anchors every
    // chunk, wakes a worker only when none is awake. An awake worker takes
    // the freed slots' chunks as it finishes its own, and a worker that
    // takes a chunk and leaves another wakes the next one.
    std::condition_variable forWorkers;  // a chunk may be taken, or the run ends
    std::condition_variable forCaller;   // a chunk is ready
    unsigned workersIn = 0;              // workers inside work()
    unsigned workersAsleep = 0;          // of them, those waiting on forWorkers
    bool callerAsleep = false;           // the calling thread waits on forCaller
    ChunkSlots& slots;
    size_t nextChunk = 0;  // the next chunk to decode
    size_t anchored = 0;   // chunks anchored, and their slots free
    bool stopping = false;
    WorkerPool& pool;
};

// A run whose first window is `first`, or none when the slots' memory cannot
// be had.
std::unique_ptr<ChunkRun> makeRun(const DecodeTable& table, unsigned threads,
                                  const ChunkLayout& layout, ChunkSlots& slots, WorkerPool& pool,
                                  WindowRing* ring, const ChunkWindow& first) {
    threads = std::max(threads, 1u);
    try {
        slots.resize(layout.slotCount > 0 ? layout.slotCount : 2 * size_t{threads} + 2);
        auto run = std::make_unique<ChunkRun>(table, layout, slots, pool, ring);
        run->reserveSlots(first);
        run->startWorkers(threads - 1);
        return run;
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

}  // namespace

uint32_t chunkDivisor(const DecodeTable& table, const ChunkLayout& layout) {
    return layout.lengthDivisor > 0 ? layout.lengthDivisor
                                    : static_cast<uint32_t>(table.lengthDivisor());
}

ChunksStop decodeInChunks(const DecodeTable& table, const uint8_t* data, size_t end,
                          uint64_t startBit, unsigned threads, const ChunkLayout& layout,
                          OutputBuffer& output, ChunkSlots& slots, WorkerPool& pool,
                          uint64_t* doneBit) {
    uint64_t at = startBit;  // all of it sequential, unless the run can be had
    const ChunkWindow whole{data, end, 0, startBit, UINT64_MAX};
    if (std::unique_ptr<ChunkRun> run =
            makeRun(table, threads, layout, slots, pool, nullptr, whole)) {
        run->reportDoneAt(doneBit);
        run->publish(whole);
        at = run->run(output, startBit).bit;
    }
    return {at, at / 8 + NEAR_END_BYTES > end};
}

StreamStop decodeStreamInChunks(const DecodeTable& table, WindowRing& ring, unsigned threads,
                                const ChunkLayout& layout, OutputBuffer& output, ChunkSlots& slots,
                                WorkerPool& pool) {
    const ChunkWindow* first = ring.next();
    std::unique_ptr<ChunkRun> run = makeRun(table, threads, layout, slots, pool, &ring, *first);
    if (!run) {
        return {0, first->first};
    }
    run->publish(*first);
    return run->run(output, first->first);
}

}  // namespace quorle::detail

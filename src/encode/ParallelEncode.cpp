// A pass's shared state is one mutex and three conditions. The workers are
// started once, for the first pass that needs them, and wait between the
// passes; the writer thread is the second pass's own. Chunk k goes to slot
// k modulo the slots; a slot is read into by the calling thread only while it
// is FREE, worked on by the one thread that took its chunk, and, in the
// second pass, shifted by the one thread that placed it and written by the
// writer: each hand-over is a change of state under the lock. Chunks are
// taken, placed and written in order, so a slot in any state but FREE holds
// the chunk those counters expect.
#include "encode/ParallelEncode.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <new>
#include <span>
#include <system_error>
#include <thread>
#include <vector>

#include "encode/BitOutput.h"
#include "encode/BodyEncoder.h"
#include "encode/ChunkBits.h"
#include "encode/HeaderWriter.h"
#include "encode/InputChanged.h"
#include "encode/SymbolCodes.h"

namespace quorle::detail {

namespace {

constexpr size_t DEFAULT_CHUNK_BYTES = size_t{1} << 20;
// A chunk of a source that reads anywhere is read a piece at a time into the
// thread's own room, small enough to stay in its cache while it is counted or
// coded: one pass over memory, not a copy into a slot and a read back. Even,
// so that only the last piece of a wide input can end in half a symbol. The
// rooms of eight threads fill one huge page.
constexpr size_t PIECE_BYTES = 256 * 1024;
constexpr size_t CODED_SLACK = 64;  // for the end-of-data code and the shift

// The room for a chunk's codes: 9 bits a byte and more, so that the codes of
// any but a most lopsided chunk fit. A bit output coding into it goes on in a
// buffer of its own for the last codes that its reservations cannot be sure
// of fitting: with chunks of 1 MiB, those of more than about 8.1 bits a byte.
size_t codedRoomOf(size_t chunkBytes) {
    return chunkBytes + chunkBytes / 8 + CODED_SLACK;
}

// The bytes of `symbols` symbols, or `otherwise` when there are none.
size_t bytesOf(size_t symbols, size_t otherwise, bool wide) {
    return symbols > 0 ? symbols * (wide ? 2 : 1) : otherwise;
}

// Room touched only where it is used. Plain pages, not huge ones: on a
// virtual machine a huge page's first touch can cost milliseconds while the
// host backs it, and the encoder's rooms are small.
class Room {
  public:
    explicit Room(size_t bytes) : memory(std::make_unique_for_overwrite<uint8_t[]>(bytes)) {}
    uint8_t* data() const { return memory.get(); }

  private:
    std::unique_ptr<uint8_t[]> memory;
};

enum class SlotState {
    FREE,    // may be read into
    READ,    // holds a chunk's input, not taken yet, or being worked on
    CODED,   // coded, waiting for its place (or being shifted there)
    PLACED,  // at its place, waiting for the writer
};

struct EncodeSlot {
    uint8_t* buffer = nullptr;  // room for the input read in order, for a source that copies it
    std::span<const uint8_t> input;  // the chunk's bytes, read in order
    SlotState state = SlotState::FREE;
    ChunkBits coded;  // second pass
};

// What one thread keeps from chunk to chunk of the first pass.
struct Counter {
    Counter(bool wide, std::span<uint8_t> piece) : counted(wide), piece(piece) {}
    CountedInput counted;
    std::span<uint8_t> piece;  // the thread's room for a piece read
};

// What one thread keeps from chunk to chunk of the second pass.
struct Coder {
    explicit Coder(std::span<uint8_t> piece) : piece(piece) {}
    std::span<uint8_t> piece;
};

}  // namespace

class ParallelEncoder::Run {
  public:
    Run(TwoPassSource& input, bool wide, unsigned threads, const EncodeChunking& chunking)
        : input(input),
          wide(wide),
          mayChange(input.mayChange()),
          positional(input.length().has_value()),
          chunkBytes(bytesOf(chunking.chunkSymbols, DEFAULT_CHUNK_BYTES, wide)),
          pieceBytes(positional
                         ? std::min(bytesOf(chunking.pieceSymbols, PIECE_BYTES, wide), chunkBytes)
                         : chunkBytes),
          slots(chunking.slotCount > 0
                    ? chunking.slotCount
                    : std::min<size_t>(2 * size_t{threads} + 2, MOST_ENCODE_SLOTS)),
          inputRoom(positional ? 0 : slots.size() * chunkBytes),
          codedRoom(slots.size() * codedRoomOf(chunkBytes)),
          // Two slots are read into and written from while the others are coded.
          workerCount(std::min<size_t>(threads - 1, std::max<size_t>(slots.size(), 3) - 2)),
          pieceRoom(positional ? (workerCount + 1) * pieceBytes : 0) {
        // No room is touched before it is used: a source read anywhere costs
        // no input room, one that hands out its own bytes no piece room, and
        // codes shorter than the room no more than they take.
        const size_t coded = codedRoomOf(chunkBytes);
        for (size_t k = 0; k < slots.size(); ++k) {
            slots[k].buffer = positional ? nullptr : inputRoom.data() + k * chunkBytes;
            slots[k].coded = ChunkBits({codedRoom.data() + k * coded, coded});
        }
    }
    ~Run() { stop(); }
    Run(const Run&) = delete;
    Run& operator=(const Run&) = delete;

    CountedInput count();
    int64_t code(const EncodePlan& plan, const CountedInput& counted, ByteSink& output);

  private:
    class Stopper;

    // ---- both passes
    void startPass(bool counting);
    // A thread running `body`, or none (not joinable) when it could not be had.
    template <class Body>
    std::thread startThread(Body body);
    // Sets the workers, started the first time, to work on the pass.
    void beginPass(bool counting);
    // Stops the pass, and waits until no thread but the calling one works on it.
    void endPass();
    // A worker's life: each pass it is given, until the run ends.
    void worker(std::span<uint8_t> piece);
    // The thread's piece room: 0 for the calling thread, then one a worker.
    std::span<uint8_t> pieceRoomOf(size_t thread) const {
        return {pieceRoom.data() + thread * pieceBytes, positional ? pieceBytes : 0};
    }
    void stop();  // ends the run
    void wakeAll();
    void fail(std::exception_ptr error);
    void rethrowFailure();
    // Waits for `ready`; until then takes up any work the calling thread may
    // do (`help`, which runs unlocked and says whether it did any).
    template <class Ready, class Help>
    void waitHelping(std::unique_lock<std::mutex>& lock, Ready ready, Help help);
    // Takes the next chunk read, if any; called under the lock.
    bool mayClaim() const;
    bool allTaken() const;
    bool takeChunk(size_t& chunk);
    // Takes the next chunk, if any, and works on it unlocked; false when
    // there was none.
    template <class Work>
    bool workOnNext(std::unique_lock<std::mutex>& lock, Work work);
    // A worker's life: takes chunks in order, as they come, until none is left.
    template <class Work>
    void takeChunks(Work work);
    void freeSlot(EncodeSlot& slot);  // under the lock
    std::span<const uint8_t> readChunk(size_t chunk);
    void handOut(size_t chunk, std::span<const uint8_t> bytes);
    // Hands `work` the chunk's bytes and each one's block of the pass
    // checksum: the pieces a source that reads anywhere reads into `room`, or
    // the bytes read in order into the chunk's slot, as one block.
    template <class Work>
    void forEachPiece(size_t chunk, std::span<uint8_t> room, Work work);
    EncodeSlot& slotOf(size_t chunk) { return slots[chunk % slots.size()]; }
    const EncodeSlot& slotOf(size_t chunk) const { return slots[chunk % slots.size()]; }

    // ---- the first pass
    void countingWorker(std::span<uint8_t> piece);
    void countChunk(size_t chunk, Counter& counter);
    bool helpCounting(std::unique_lock<std::mutex>& lock, Counter& counter);

    // ---- the second pass
    void codingWorker(std::span<uint8_t> piece);
    void codeChunk(size_t chunk, Coder& coder);
    void writer();
    bool helpCoding(std::unique_lock<std::mutex>& lock, Coder& coder);
    void writeNext(std::unique_lock<std::mutex>& lock);
    void writeChunk(ChunkBits& chunk);
    size_t expectedBytes(size_t chunk) const;
    size_t chunksOf(int64_t bytes) const {
        return static_cast<size_t>((bytes + static_cast<int64_t>(chunkBytes) - 1) /
                                   static_cast<int64_t>(chunkBytes));
    }

    TwoPassSource& input;
    const bool wide;
    const bool mayChange;
    const bool positional;  // each chunk is read by the thread that takes it
    const size_t chunkBytes;
    const size_t pieceBytes;  // read at once by the thread that takes a chunk
    std::vector<EncodeSlot> slots;
    Room inputRoom;            // every slot's, one after the other
    Room codedRoom;            // the same for their codes
    const size_t workerCount;  // besides the calling thread
    Room pieceRoom;            // each thread's room for a piece, for both passes

    std::mutex mutex;
    // Each kind of thread waits on a condition of its own, and is woken one
    // at a time: a crowd of workers woken for every chunk read would take
    // the processor of the calling thread, whose reading paces the run.
    std::condition_variable workerWake;  // a chunk was read, or the reading ended
    std::condition_variable writerWake;  // a chunk was placed
    std::condition_variable callerWake;  // a slot was freed, a chunk done or placed
    std::vector<std::thread> threads;    // the workers
    std::thread writerThread;
    std::exception_ptr failure;  // the first one
    bool stopping = false;       // the pass ends
    bool finished = false;       // the run ends
    size_t passesBegun = 0;
    bool countingPass = false;  // which pass the workers are given
    size_t workersInPass = 0;   // workers given the pass and not done with it
    size_t nextRead = 0;        // chunks read
    size_t nextTake = 0;        // chunks taken by a thread
    size_t worked = 0;          // chunks done with (first pass)
    bool readEnded = false;
    // Whether each chunk of the pass takes its slot. The first pass over a
    // source that reads anywhere holds nothing in them (each thread reads
    // into its own room), so a chunk that takes long there, its thread
    // taken away, holds up no other: only the second pass's codes wait in
    // slots for the chunks before them.
    bool heldInSlots = true;

    // The first pass's totals, added up as each worker ends the pass.
    CountedInput totals{wide};

    // The second pass.
    const SymbolCodes* codes = nullptr;
    int64_t inputBytes = 0;
    size_t chunkCount = 0;
    size_t nextPlace = 0;  // the first chunk without its place
    uint64_t placeAt = 0;  // its place, a bit of the file
    size_t nextWrite = 0;  // the next chunk to write
    bool writerRunning = false;
    bool unplanned = false;  // some chunk held a symbol without a code
    PassChecksum coded;
    // The writer's own: the sink, and the last byte written in part.
    ByteSink* sink = nullptr;
    uint8_t pendingByte = 0;
    uint32_t pendingBits = 0;
};

// ---- both passes

void ParallelEncoder::Run::startPass(bool counting) {
    stopping = false;
    heldInSlots = !(counting && positional);
    nextRead = nextTake = worked = 0;
    readEnded = false;
    for (EncodeSlot& slot : slots) {
        slot.state = SlotState::FREE;
    }
}

template <class Body>
std::thread ParallelEncoder::Run::startThread(Body body) {
    try {
        return std::thread([this, body] {
            try {
                body();
            } catch (...) {
                fail(std::current_exception());
            }
        });
    } catch (const std::system_error&) {
        // Fewer threads: the calling thread does what is left.
    } catch (const std::bad_alloc&) {
    }
    return {};
}

void ParallelEncoder::Run::beginPass(bool counting) {
    if (threads.empty()) {
        threads.reserve(workerCount);
        for (size_t k = 0; k < workerCount; ++k) {
            std::thread thread = startThread([this, k] { worker(pieceRoomOf(k + 1)); });
            if (thread.joinable()) {
                threads.push_back(std::move(thread));
            }
        }
    }
    {
        const std::lock_guard lock(mutex);
        countingPass = counting;
        ++passesBegun;
        workersInPass = threads.size();
    }
    workerWake.notify_all();
}

void ParallelEncoder::Run::worker(std::span<uint8_t> piece) {
    size_t passesSeen = 0;
    for (std::unique_lock lock(mutex);;) {
        workerWake.wait(lock, [&] { return finished || passesBegun > passesSeen; });
        if (finished) {
            return;
        }
        passesSeen = passesBegun;
        const bool counting = countingPass;
        lock.unlock();
        try {
            if (counting) {
                countingWorker(piece);
            } else {
                codingWorker(piece);
            }
        } catch (...) {
            fail(std::current_exception());
        }
        lock.lock();
        --workersInPass;
        callerWake.notify_one();
    }
}

void ParallelEncoder::Run::endPass() {
    {
        std::unique_lock lock(mutex);
        stopping = true;
        wakeAll();
        callerWake.wait(lock, [&] { return workersInPass == 0; });
    }
    if (writerThread.joinable()) {
        writerThread.join();
    }
}

void ParallelEncoder::Run::stop() {
    endPass();
    {
        const std::lock_guard lock(mutex);
        finished = true;
    }
    workerWake.notify_all();
    for (std::thread& thread : threads) {
        thread.join();
    }
    threads.clear();
}

void ParallelEncoder::Run::wakeAll() {
    workerWake.notify_all();
    writerWake.notify_all();
    callerWake.notify_all();
}

void ParallelEncoder::Run::fail(std::exception_ptr error) {
    {
        const std::lock_guard lock(mutex);
        if (!failure) {
            failure = error;
        }
        stopping = true;
    }
    wakeAll();
}

void ParallelEncoder::Run::rethrowFailure() {
    if (failure) {
        std::rethrow_exception(failure);
    }
}

template <class Ready, class Help>
void ParallelEncoder::Run::waitHelping(std::unique_lock<std::mutex>& lock, Ready ready, Help help) {
    while (!stopping && !ready()) {
        if (!help(lock)) {
            callerWake.wait(lock);
        }
    }
    if (stopping) {
        rethrowFailure();
    }
}

// A chunk of a source that reads anywhere needs nothing of the calling
// thread: the first thread to look for one takes it, once its slot is free
// when the pass holds chunks in slots.
bool ParallelEncoder::Run::mayClaim() const {
    return positional && nextRead < chunkCount &&
           (!heldInSlots || slotOf(nextRead).state == SlotState::FREE);
}

bool ParallelEncoder::Run::allTaken() const {
    return positional ? nextTake == chunkCount : readEnded && nextTake == nextRead;
}

bool ParallelEncoder::Run::takeChunk(size_t& chunk) {
    if (stopping) {
        return false;
    }
    if (nextTake == nextRead && mayClaim()) {
        if (heldInSlots) {
            slotOf(nextRead).state = SlotState::READ;
        }
        ++nextRead;
    }
    if (nextTake == nextRead) {
        return false;
    }
    chunk = nextTake++;
    return true;
}

void ParallelEncoder::Run::freeSlot(EncodeSlot& slot) {
    slot.state = SlotState::FREE;
    if (positional) {
        workerWake.notify_one();
    }
}

std::span<const uint8_t> ParallelEncoder::Run::readChunk(size_t chunk) {
    return input.readBlock({slotOf(chunk).buffer, chunkBytes});
}

// Gives a chunk read by the calling thread to the threads.
void ParallelEncoder::Run::handOut(size_t chunk, std::span<const uint8_t> bytes) {
    {
        const std::lock_guard lock(mutex);
        slotOf(chunk).input = bytes;
        slotOf(chunk).state = SlotState::READ;
        nextRead = chunk + 1;
    }
    workerWake.notify_one();
}

// A source that reads anywhere is read by the threads side by side, rather
// than one after the other on the calling thread.
template <class Work>
void ParallelEncoder::Run::forEachPiece(size_t chunk, std::span<uint8_t> room, Work work) {
    if (!positional) {
        work(slotOf(chunk).input, chunk);
        return;
    }
    const size_t piecesPerChunk = (chunkBytes + pieceBytes - 1) / pieceBytes;
    const size_t length = expectedBytes(chunk);
    for (size_t done = 0, piece = chunk * piecesPerChunk; done < length; ++piece) {
        const size_t expected = std::min(pieceBytes, length - done);
        const std::span<const uint8_t> bytes =
            input.readAt(chunk * chunkBytes + done, room.first(expected));
        if (bytes.size() != expected) {
            throw InputChanged{};
        }
        work(bytes, piece);
        done += expected;
    }
}

// ---- the first pass

// Stops a pass's threads however the pass ends, before what they use goes.
class ParallelEncoder::Run::Stopper {
  public:
    explicit Stopper(Run& run) : run(run) {}
    ~Stopper() { run.endPass(); }
    Stopper(const Stopper&) = delete;
    Stopper& operator=(const Stopper&) = delete;

  private:
    Run& run;
};

CountedInput ParallelEncoder::Run::count() {
    startPass(true);
    const Stopper stopper(*this);
    Counter counter(wide, pieceRoomOf(0));  // the calling thread's
    auto help = [&](std::unique_lock<std::mutex>& lock) { return helpCounting(lock, counter); };
    if (positional) {
        inputBytes = static_cast<int64_t>(*input.length());
        chunkCount = chunksOf(inputBytes);
    }
    if (positional && chunkCount > 1) {
        beginPass(true);
    }
    for (size_t chunk = 0; !positional; ++chunk) {
        {
            std::unique_lock lock(mutex);
            waitHelping(
                lock, [&] { return slotOf(chunk).state == SlotState::FREE; }, help);
        }
        const std::span<const uint8_t> bytes = readChunk(chunk);
        if (bytes.empty()) {
            break;
        }
        handOut(chunk, bytes);
        if (chunk == 1) {
            beginPass(true);  // only for an input of several chunks
        }
        if (bytes.size() < chunkBytes) {
            break;  // a short block ends the pass
        }
    }
    {
        std::unique_lock lock(mutex);
        readEnded = true;
        workerWake.notify_all();
        waitHelping(
            lock, [&] { return worked == (positional ? chunkCount : nextRead); }, help);
    }
    endPass();
    rethrowFailure();
    totals.add(counter.counted);
    return std::move(totals);
}

template <class Work>
bool ParallelEncoder::Run::workOnNext(std::unique_lock<std::mutex>& lock, Work work) {
    size_t chunk = 0;
    if (!takeChunk(chunk)) {
        return false;
    }
    lock.unlock();
    work(chunk);
    lock.lock();
    return true;
}

template <class Work>
void ParallelEncoder::Run::takeChunks(Work work) {
    for (std::unique_lock lock(mutex);;) {
        workerWake.wait(
            lock, [&] { return stopping || nextTake < nextRead || mayClaim() || allTaken(); });
        if (!workOnNext(lock, work)) {
            return;
        }
    }
}

void ParallelEncoder::Run::countingWorker(std::span<uint8_t> piece) {
    Counter counter(wide, piece);
    takeChunks([&](size_t chunk) { countChunk(chunk, counter); });
    const std::lock_guard lock(mutex);
    totals.add(counter.counted);
}

void ParallelEncoder::Run::countChunk(size_t chunk, Counter& counter) {
    EncodeSlot& slot = slotOf(chunk);
    forEachPiece(chunk, counter.piece, [&](std::span<const uint8_t> bytes, size_t block) {
        counter.counted.counts.add(bytes);
        if (mayChange) {
            counter.counted.checksum.add(block, bytes);
        }
    });
    {
        const std::lock_guard lock(mutex);
        if (heldInSlots) {
            freeSlot(slot);
        }
        ++worked;
    }
    callerWake.notify_one();
}

bool ParallelEncoder::Run::helpCounting(std::unique_lock<std::mutex>& lock, Counter& counter) {
    return workOnNext(lock, [&](size_t chunk) { countChunk(chunk, counter); });
}

// ---- the second pass

size_t ParallelEncoder::Run::expectedBytes(size_t chunk) const {
    return static_cast<size_t>(std::min<int64_t>(
        static_cast<int64_t>(chunkBytes), inputBytes - static_cast<int64_t>(chunk * chunkBytes)));
}

int64_t ParallelEncoder::Run::code(const EncodePlan& plan, const CountedInput& counted,
                                   ByteSink& output) {
    startPass(false);
    const SymbolCodes symbolCodes(plan);
    codes = &symbolCodes;
    const Stopper stopper(*this);  // before the codes go
    sink = &output;
    inputBytes = counted.counts.inputBytes();
    chunkCount = chunksOf(inputBytes);
    nextPlace = nextWrite = 0;
    unplanned = false;
    coded = PassChecksum{};

    // The header goes first, its last byte in part.
    ChunkBits header;
    {
        ChunkSink bytes;
        bytes.target = &header;
        BitOutput out(bytes);
        writeHeader(out, plan);
        header.bits = out.bitsWritten();
        out.finish();
    }
    pendingByte = 0;
    pendingBits = 0;
    writeChunk(header);
    placeAt = header.bits;

    if (chunkCount > 1) {
        beginPass(false);
        writerThread = startThread([this] { writer(); });
        writerRunning = writerThread.joinable();
    }
    Coder coder(pieceRoomOf(0));  // the calling thread's
    auto help = [&](std::unique_lock<std::mutex>& lock) { return helpCoding(lock, coder); };
    for (size_t chunk = 0; !positional && chunk < chunkCount; ++chunk) {
        {
            std::unique_lock lock(mutex);
            waitHelping(
                lock, [&] { return slotOf(chunk).state == SlotState::FREE; }, help);
        }
        const std::span<const uint8_t> bytes = readChunk(chunk);
        if (bytes.size() != expectedBytes(chunk)) {
            throw InputChanged{};
        }
        handOut(chunk, bytes);
    }
    std::array<uint8_t, 1> probe{};
    const auto beyond = positional ? input.readAt(static_cast<uint64_t>(inputBytes), probe)
                                   : input.readBlock(probe);
    if (!beyond.empty()) {
        throw InputChanged{};  // longer than the first pass
    }
    const size_t last = chunkCount - 1;
    {
        std::unique_lock lock(mutex);
        readEnded = true;
        workerWake.notify_all();
        waitHelping(
            lock, [&] { return nextWrite == last && slotOf(last).state == SlotState::PLACED; },
            help);
    }
    endPass();
    rethrowFailure();
    // Nothing of the last chunk is written for an input that changed, so
    // that no reader of the output takes it for a whole coded file.
    if (unplanned || (mayChange && coded.value() != counted.checksum.value())) {
        throw InputChanged{};
    }
    writeChunk(slotOf(last).coded);
    if (pendingBits > 0) {
        output.write(&pendingByte, 1);
    }
    return static_cast<int64_t>((placeAt + 7) / 8);
}

void ParallelEncoder::Run::codingWorker(std::span<uint8_t> piece) {
    Coder coder(piece);
    takeChunks([&](size_t chunk) { codeChunk(chunk, coder); });
}

void ParallelEncoder::Run::codeChunk(size_t chunk, Coder& coder) {
    EncodeSlot& slot = slotOf(chunk);
    BodyEncoder body(*codes);
    slot.coded.clear();
    ChunkSink sink;
    sink.target = &slot.coded;
    BitOutput out(sink, slot.coded.codingRoom());
    PassChecksum checksum;
    forEachPiece(chunk, coder.piece, [&](std::span<const uint8_t> bytes, size_t block) {
        if (mayChange) {
            checksum.add(block, bytes);
        }
        body.encode(bytes, out);
    });
    if (chunk + 1 == chunkCount) {
        body.finish(out);
    }
    slot.coded.bits = out.bitsWritten();
    out.finish();

    // Every chunk from the first without a place up to the first not coded
    // yet gets its place here, and is shifted there on this thread.
    size_t from = 0;
    size_t to = 0;
    {
        const std::lock_guard lock(mutex);
        coded.add(checksum);
        unplanned = unplanned || body.sawUnplannedInput();
        slot.state = SlotState::CODED;
        from = nextPlace;
        for (; nextPlace < nextTake && slotOf(nextPlace).state == SlotState::CODED; ++nextPlace) {
            slotOf(nextPlace).coded.offset = placeAt;
            placeAt += slotOf(nextPlace).coded.bits;
        }
        to = nextPlace;
    }
    if (from == to) {
        return;
    }
    for (size_t k = from; k < to; ++k) {
        ChunkBits& bits = slotOf(k).coded;
        bits.place(bits.offset);
    }
    {
        const std::lock_guard lock(mutex);
        for (size_t k = from; k < to; ++k) {
            slotOf(k).state = SlotState::PLACED;
        }
    }
    writerWake.notify_one();
    callerWake.notify_one();
}

// Writes every chunk but the last, which the calling thread writes once it
// knows the input did not change.
void ParallelEncoder::Run::writer() {
    const size_t last = chunkCount - 1;
    for (std::unique_lock lock(mutex);;) {
        writerWake.wait(lock, [&] {
            return stopping || nextWrite == last || slotOf(nextWrite).state == SlotState::PLACED;
        });
        if (stopping || nextWrite == last) {
            return;
        }
        writeNext(lock);
        callerWake.notify_one();
    }
}

// Writes the next chunk, placed, unlocked, and frees its slot.
void ParallelEncoder::Run::writeNext(std::unique_lock<std::mutex>& lock) {
    EncodeSlot& slot = slotOf(nextWrite);
    lock.unlock();
    writeChunk(slot.coded);
    lock.lock();
    freeSlot(slot);
    ++nextWrite;
}

// The calling thread codes a chunk when one waits, else writes the next one
// when no writer thread does.
bool ParallelEncoder::Run::helpCoding(std::unique_lock<std::mutex>& lock, Coder& coder) {
    if (!writerRunning && nextWrite + 1 < chunkCount &&
        slotOf(nextWrite).state == SlotState::PLACED) {
        writeNext(lock);
        return true;
    }
    return workOnNext(lock, [&](size_t chunk) { codeChunk(chunk, coder); });
}

void ParallelEncoder::Run::writeChunk(ChunkBits& chunk) {
    assert(chunk.offset % 8 == pendingBits && chunk.size() > 0);
    uint8_t* p = chunk.data();
    p[0] = static_cast<uint8_t>(p[0] | pendingByte);
    const uint64_t bits = pendingBits + chunk.bits;
    const auto whole = static_cast<size_t>(bits / 8);
    sink->write(p, whole);
    pendingBits = static_cast<uint32_t>(bits % 8);
    pendingByte = pendingBits > 0 ? p[whole] : 0;
}

// ---- the interface

ParallelEncoder::ParallelEncoder(TwoPassSource& input, bool wide, unsigned threads,
                                 const EncodeChunking& chunking)
    : run(std::make_unique<Run>(input, wide, std::max(threads, 1u), chunking)) {}

ParallelEncoder::~ParallelEncoder() = default;

CountedInput ParallelEncoder::count() {
    return run->count();
}

int64_t ParallelEncoder::code(const EncodePlan& plan, const CountedInput& counted,
                              ByteSink& output) {
    return run->code(plan, counted, output);
}

}  // namespace quorle::detail

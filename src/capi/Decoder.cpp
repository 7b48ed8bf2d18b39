// The decoding half of the C interface: a whole buffer, a read function to a
// write function, and push-style streaming, all through one decoder object
// that keeps its buffers from one input to the next.
//
// Every way runs the program's own decoder: the header reader and the table
// decoder over a BitInputFile, into an OutputBuffer; the tables are built
// from the header's leaves with no tree, and kept, with the leaf list and the
// buffers, for the next input.
// What differs is only where the bytes come from and go to (DecoderSource and
// DecoderSink below), so the bytes, the errors and the counts are the same.
//
// Streaming has to stop wherever the caller's input or output room ends. The
// header is byte aligned and its length follows from its first fields, so it is
// staged whole and read in one go. In the body, a source with nothing more to
// give yet throws InputSuspended; the table decoder then leaves the input at
// the start of the code it could not finish (its bytes stay in the block) and
// the output at the last whole symbol, and the next call decodes that code
// again with the new input. Input is taken only when the block is used up, so
// what the block holds between calls is never more than one unfinished code,
// and the bytes read past the end-of-data code are always from the last read:
// they go back to the caller's buffer. Output that finds no room waits in
// `pending`; while it waits, no more input is taken.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <optional>
#include <span>
#include <vector>

#include "capi/CallGuard.h"
#include "decode/BitInputFile.h"
#include "decode/BitLoad.h"
#include "decode/CodedHeader.h"
#include "decode/DecodeStream.h"
#include "decode/DecodeTable.h"
#include "decode/OutputBuffer.h"
#include "decode/ParallelDecode.h"
#include "decode/TableDecoder.h"
#include "format/DecodeError.h"
#include "io/HugePageBuffer.h"
#include "quorle/quorle.h"
#include "tree/BuildTree.h"

using namespace quorle::detail;

namespace {

// The source has no byte to give now, but the input has not ended.
struct InputSuspended {};

// Where the decoder's BitInputFile takes its bytes from.
class DecoderSource final : public ByteSource {
  public:
    size_t read(uint8_t* destination, size_t capacity) override {
        switch (mode) {
            case Mode::DETACHED:
                return 0;
            case Mode::CALLBACK:
                return readCallback(destination, capacity);
            case Mode::BUFFER:
                break;
        }
        if (holdInput != nullptr && *holdInput) {
            throw InputSuspended{};
        }
        const size_t available = in->size - in->pos;
        if (available == 0) {
            if (lastInput) {
                return 0;
            }
            throw InputSuspended{};
        }
        const size_t count = std::min(capacity, available);
        std::memcpy(destination, static_cast<const uint8_t*>(in->src) + in->pos, count);
        in->pos += count;
        taken += count;
        return count;
    }
    // Unknown, so that the block is the largest: it must hold any one code.
    std::optional<int64_t> size() const override { return std::nullopt; }

    void attach(quorle_in_buffer* buffer, bool last, const bool* hold) {
        mode = Mode::BUFFER;
        in = buffer;
        lastInput = last;
        holdInput = hold;
    }
    void attach(quorle_read_fn function, void* context) {
        mode = Mode::CALLBACK;
        readFunction = function;
        readContext = context;
    }
    void detach() {
        mode = Mode::DETACHED;
        givenBack = {};
        failAfterGivenBack = false;
    }
    bool readsCallback() const { return mode == Mode::CALLBACK; }
    // Bytes read from the function and not used, `first` then `second`:
    // they are handed out again, before anything more is read, as if they
    // had never been taken. They must stay where they are until then. With
    // `thenFail`, a read of the function failed after them: the read that
    // comes next fails as it did.
    void giveBack(std::span<const uint8_t> first, std::span<const uint8_t> second, bool thenFail) {
        givenBack = {first, second};
        failAfterGivenBack = thenFail;
        taken -= first.size() + second.size();
    }

    // The caller's whole input, when decoding a whole buffer; else null.
    quorle_in_buffer* wholeBuffer() const {
        return mode == Mode::BUFFER && lastInput && holdInput == nullptr ? in : nullptr;
    }
    // Reads on from byte `at` of the whole buffer, as if the bytes before it
    // had been handed out.
    void seekWhole(size_t at) {
        in->pos = at;
        taken = at;
    }

    uint64_t taken = 0;  // bytes handed to the block since the input began

  private:
    enum class Mode { DETACHED, BUFFER, CALLBACK };

    size_t readCallback(uint8_t* destination, size_t capacity) {
        size_t count = 0;
        std::span<const uint8_t>& back = givenBack[0].empty() ? givenBack[1] : givenBack[0];
        if (!back.empty()) {
            count = std::min(capacity, back.size());
            std::memcpy(destination, back.data(), count);
            back = back.subspan(count);
        } else if (failAfterGivenBack) {
            failAfterGivenBack = false;
            throw ReadError{};
        } else {
            count = checkedReadCount(readFunction(readContext, destination, capacity), capacity);
        }
        taken += count;
        return count;
    }

    Mode mode = Mode::DETACHED;
    quorle_in_buffer* in = nullptr;
    bool lastInput = false;
    const bool* holdInput = nullptr;  // while true, no more input is taken
    quorle_read_fn readFunction = nullptr;
    void* readContext = nullptr;
    std::array<std::span<const uint8_t>, 2> givenBack;
    bool failAfterGivenBack = false;
};

// A window's input read through the source: all at once, or a piece at a
// time as the threads' idle work while the window before it is decoded. A
// failed read ends the window; what was read before it is decoded first.
class WindowFill final : public IdleWork {
  public:
    WindowFill(DecoderSource& source, uint8_t* into, size_t capacity)
        : source(&source), into(into), capacity(capacity) {}

    bool step() override { return readSome(IDLE_READ_BYTES); }
    void finish() {
        while (readSome(capacity)) {
        }
    }

    size_t filled = 0;
    bool ended = false;   // by the end of the input, or a failed read
    bool failed = false;  // by a failed read

  private:
    // A read at a time in the idle work, so that a chunk ready to be joined
    // waits for one read at most.
    static constexpr size_t IDLE_READ_BYTES = 256 * 1024;

    bool readSome(size_t most) {
        if (ended || filled == capacity) {
            return false;
        }
        try {
            const size_t count = source->read(into + filled, std::min(most, capacity - filled));
            filled += count;
            ended = count == 0;
        } catch (const ReadError&) {
            failed = true;
            ended = true;
        }
        return true;
    }

    DecoderSource* source;
    uint8_t* into;
    size_t capacity;
};

// Where the decoder's OutputBuffer puts its bytes.
class DecoderSink final : public ByteSink {
  public:
    void write(const uint8_t* bytes, size_t count) override {
        switch (mode) {
            case Mode::DETACHED:
                return;
            case Mode::CALLBACK:
                if (count > 0 && writeFunction(writeContext, bytes, count) != 0) {
                    throw WriteError{};
                }
                written += count;
                return;
            case Mode::BUFFER:
            case Mode::STREAM:
                break;
        }
        const size_t fits = pending.empty() ? std::min(count, out->size - out->pos) : 0;
        if (fits > 0) {
            std::memcpy(static_cast<uint8_t*>(out->dst) + out->pos, bytes, fits);
            out->pos += fits;
        }
        if (fits < count) {
            if (mode == Mode::BUFFER) {
                throw OutputFull{};
            }
            pending.insert(pending.end(), bytes + fits, bytes + count);
            hasPending = true;
        }
    }
    bool failed() const override { return false; }

    // A buffer that, once full, stops the decoding (BUFFER), or one whose
    // overflow waits in `pending` (STREAM).
    void attach(quorle_out_buffer* buffer, bool stopWhenFull) {
        mode = stopWhenFull ? Mode::BUFFER : Mode::STREAM;
        out = buffer;
    }
    void attach(quorle_write_fn function, void* context) {
        mode = Mode::CALLBACK;
        written = 0;
        writeFunction = function;
        writeContext = context;
    }
    void detach() { mode = Mode::DETACHED; }

    // Moves what is pending into `out`, as far as it has room.
    void drain() {
        if (!hasPending) {
            return;
        }
        const size_t count = std::min(pending.size() - pendingFrom, out->size - out->pos);
        std::memcpy(static_cast<uint8_t*>(out->dst) + out->pos, pending.data() + pendingFrom,
                    count);
        out->pos += count;
        pendingFrom += count;
        if (pendingFrom == pending.size()) {
            clearPending();
        }
    }
    void clearPending() {
        pending.clear();
        pendingFrom = 0;
        hasPending = false;
    }

    bool hasPending = false;  // output decoded but not yet delivered
    uint64_t written = 0;     // bytes the write function took

  private:
    enum class Mode { DETACHED, BUFFER, STREAM, CALLBACK };

    Mode mode = Mode::DETACHED;
    quorle_out_buffer* out = nullptr;
    std::vector<uint8_t> pending;
    size_t pendingFrom = 0;  // bytes of `pending` already delivered
    quorle_write_fn writeFunction = nullptr;
    void* writeContext = nullptr;
};

// The header's fields are whole bytes, so its length follows from its first
// ones. Given the `size` bytes staged so far, the length to stage before it
// can be read: the whole header, or just up to a field it is rejected at, so
// that reading stops exactly where the decoder's reader stops. The answer is
// final once `size` reaches it.
size_t headerBytesToStage(const uint8_t* staged, size_t size) {
    if (size == 0) {
        return 1;
    }
    const uint8_t flags = staged[0];
    const size_t lengthBytes = (flags & LONG_LENGTHS) ? 2 : 1;
    const size_t symbolBytes = (flags & WIDE_SYMBOLS) ? 2 : 1;
    const int64_t capacity = (flags & WIDE_SYMBOLS) ? WIDE_LEAF_CAPACITY : NARROW_LEAF_CAPACITY;
    auto field = [&](size_t at, size_t width) {
        uint32_t value = 0;
        for (size_t i = 0; i < width; ++i) {
            value = (value << 8) | staged[at + i];
        }
        return value;
    };
    const size_t countAt = (flags & TRAILING_BYTE) ? 2 : 1;
    const size_t countBytes = (flags & LONG_COUNT) ? 2 : 1;
    const size_t countEnd = countAt + countBytes;
    if (size < countEnd) {
        return countEnd;
    }
    const int64_t symbolCount = int64_t{field(countAt, countBytes)} + 1;
    if (symbolCount + 1 > capacity) {
        return countEnd;
    }
    const size_t endIndexEnd = countEnd + 4;
    if (size < endIndexEnd) {
        return endIndexEnd;
    }
    const auto endIndex = static_cast<int32_t>(field(countEnd, 4));
    if (endIndex < 0 || endIndex >= capacity) {
        return endIndexEnd;
    }
    const size_t endLengthEnd = endIndexEnd + lengthBytes;
    if (size < endLengthEnd) {
        return endLengthEnd;
    }
    if (field(endIndexEnd, lengthBytes) == 0) {
        return endLengthEnd;
    }
    return endLengthEnd + static_cast<size_t>(symbolCount) * (symbolBytes + lengthBytes);
}

}  // namespace

struct quorle_decoder {
    enum class Phase { HEADER, BODY, DONE, FAILED, OUT_OF_MEMORY };

    quorle_decoder() : input(makeSource()), output(sink) {}
    ~quorle_decoder() {
        output.discard();
        sink.detach();
    }

    DecoderSource& source() { return *sourceOf; }

    void reset() {
        phase = Phase::HEADER;
        error = QUORLE_ERROR_NONE;
        staged.clear();
        output.discard();
        sink.clearPending();
        source().taken = 0;
        input.restart();
    }

    // The tables for the header just read, built straight from its leaves
    // into the storage of the last ones. A body known to be short gets the
    // narrowest first level and one code an entry: building a larger or
    // packed table costs more than its lookups would save.
    // The tables are only a faster way to the same bytes: when they cannot be
    // had, the tree walk decodes, with no memory beyond the tree's.
    void prepareBody(std::optional<uint64_t> bodyBytes = std::nullopt) {
        const bool wide = header.flags & WIDE_SYMBOLS;
        walkTree.reset();
        try {
            if (bodyBytes && DecodeTable::isShortBody(*bodyBytes)) {
                table.build(header.leaves, wide, DecodeTable::SHORT_BODY_ROOT_BITS, false);
            } else {
                table.build(header.leaves, wide, DecodeTable::defaultRootBits(wide));
            }
        } catch (const std::bad_alloc&) {
            int32_t index = 0;
            walkTree = buildTree(index, header.leaves, 0);
            walkWithoutTables = true;
            return;
        }
        walkWithoutTables = false;
    }

    void decodeBody() {
        ::decodeBody(input, header, walkWithoutTables ? nullptr : &table, walkTree.get(), output,
                     LaneLayout{});
    }

    // The body on several threads, as far as they take it, the input put
    // where they stopped: a whole buffer, or a read function's input.
    void decodeBodyInParallel() {
        if (!usesThreads()) {
            return;
        }
        if (quorle_in_buffer* whole = source().wholeBuffer()) {
            decodeBufferInParallel(*whole);
        } else if (source().readsCallback()) {
            decodeWindowsInParallel();
        }
    }
    bool usesThreads() const { return threads > 1 && !walkWithoutTables; }
    // Starts the block again on what the source gives next, `bit` bits into
    // its first byte: where decoding on threads stopped.
    void refetchAt(uint64_t bit) {
        input.restart();
        input.fetch();
        input.seekBits(bit);
    }
    void decodeBufferInParallel(quorle_in_buffer& whole);
    void decodeCallInParallel(quorle_in_buffer& in, bool last);
    void decodeWindowsInParallel();
    std::optional<ChunkLayout> chunkLayout(uint64_t bodyBytes) const;
    size_t windowBytes() const;
    bool makeWindows(size_t capacity, size_t count);
    // Smaller bodies are decoded on the calling thread alone: measured on
    // text, four threads lose below about 300 KiB of body and gain from
    // about 400 KiB on.
    static constexpr uint64_t PARALLEL_BODY_BYTES = 384 * 1024;
    // Input read ahead at a time from a read function. Whole runs took the
    // same time with windows of 2 to 32 MiB, but for the fresh pages a large
    // one costs a short run; below 4 MiB the chunks of eight threads would be
    // shorter than flat codes need to resynchronise.
    static constexpr size_t WINDOW_BYTES = 4 * 1024 * 1024;
    // Room before a window for what the window before it leaves.
    static constexpr size_t WINDOW_HEAD = 2 * LOAD_BYTES;
    static constexpr unsigned MAX_THREADS = 64;

    // Input bytes taken up to the byte that holds the last bit read.
    uint64_t consumed() const { return sourceOf->taken - unreadBytes(); }
    size_t unreadBytes() const { return input.blockEnd() - (input.bitCursor() + 7) / 8; }

    // `size`: the input's, when known.
    quorle_status decodeAll(std::optional<uint64_t> size, quorle_result* result);
    quorle_status run(quorle_out_buffer* out, quorle_in_buffer* in, bool last);
    quorle_status runHeader(quorle_in_buffer* in, bool last);
    quorle_status runBody(quorle_in_buffer* in, bool last);
    quorle_status fail(int32_t code) {
        phase = Phase::FAILED;
        error = code;
        return QUORLE_ERROR;
    }

    std::unique_ptr<ByteSource> makeSource() {
        auto made = std::make_unique<DecoderSource>();
        sourceOf = made.get();
        return made;
    }

    DecoderSource* sourceOf = nullptr;  // owned by `input`
    BitInputFile input;
    DecoderSink sink;
    OutputBuffer output;
    Phase phase = Phase::HEADER;
    int error = QUORLE_ERROR_NONE;
    std::vector<uint8_t> staged;         // the header's bytes, while it is incomplete
    CodedHeader header;                  // its leaf list is kept from one input to the next
    DecodeTable table;                   // kept too, for its storage
    std::unique_ptr<CodeNode> walkTree;  // the tree, only when the tables could not be had
    bool walkWithoutTables = false;
    unsigned threads = 1;   // decoding threads, the caller's included
    ChunkSlots chunkSlots;  // kept, like the table, for their memory
    // Input read ahead for the threads: a stream's window being decoded and
    // the next one, read meanwhile.
    std::array<HugePageBuffer, 2> windows;
};

// The layout of chunks for `bodyBytes` of body on the decoder's threads;
// nothing when so short a body is better decoded on the calling thread.
std::optional<ChunkLayout> quorle_decoder::chunkLayout(uint64_t bodyBytes) const {
#ifdef QUORLE_TEST_HOOKS
    if (testChunkLayout() != nullptr) {
        return *testChunkLayout();
    }
#endif
    if (bodyBytes < PARALLEL_BODY_BYTES) {
        return std::nullopt;
    }
    // Chunks of 64 KiB to 1 MiB, a few for every thread.
    ChunkLayout layout;
    layout.chunkBits = std::clamp<uint64_t>(bodyBytes / (4 * threads), 64 * 1024, 1024 * 1024) * 8;
    return layout;
}

// A whole buffer on several threads, as far as plain codes go; decodeBody()
// then finishes from where that stopped, with the input put there.
void quorle_decoder::decodeBufferInParallel(quorle_in_buffer& whole) {
    const uint64_t bodyBit = (source().taken - input.blockEnd()) * 8 + input.bitCursor();
    const std::optional<ChunkLayout> layout = chunkLayout(whole.size - bodyBit / 8);
    if (!layout) {
        return;
    }
    const uint64_t at = decodeInChunks(table, static_cast<const uint8_t*>(whole.src), whole.size,
                                       bodyBit, threads, *layout, output, chunkSlots);
    source().seekWhole(static_cast<size_t>(at / 8));
    refetchAt(at % 8);
}

// A body read through a function, on several threads, a window of input at
// a time, as far as plain codes go, the next window read while the threads
// decode this one. What a window's chunks leave at its end (less than a
// load) starts the next one. The bytes read and not decoded go back to the
// source, for decodeBody() to finish from there.
void quorle_decoder::decodeWindowsInParallel() {
    // The first window starts with what the block holds of the body.
    const size_t from = static_cast<size_t>(input.bitCursor() / 8);
    const size_t held = input.blockEnd() - from;
    const size_t capacity = std::max(windowBytes(), held + 2 * LOAD_BYTES);
    if (!makeWindows(WINDOW_HEAD + capacity, 2)) {
        return;
    }
    uint8_t* data = windows[0].data() + WINDOW_HEAD;
    std::memcpy(data, input.blockData() + from, held);
    WindowFill fill(source(), data + held, capacity - held);
    fill.finish();
    size_t filled = held + fill.filled;
    uint64_t at = input.bitCursor() % 8;
    std::span<const uint8_t> ahead;  // read for the next window, where the windows stop
    for (size_t next = 1;; next = 1 - next) {
        const std::optional<ChunkLayout> layout = chunkLayout(filled - at / 8);
        if (!layout) {
            break;
        }
        uint8_t* const nextData = windows[next].data() + WINDOW_HEAD;
        WindowFill nextFill(source(), nextData, fill.ended ? 0 : capacity);
        at = decodeInChunks(table, data, filled, at, threads, *layout, output, chunkSlots,
                            &nextFill);
        const auto used = static_cast<size_t>(at / 8);
        if (used + LOAD_BYTES <= filled || used == 0 || fill.ended) {
            ahead = {nextData, nextFill.filled};
            fill.failed = fill.failed || nextFill.failed;
            break;  // stopped at a code the chunks do not take, or one longer than the window
        }
        nextFill.finish();
        const size_t rest = filled - used;
        std::memcpy(nextData - rest, data + used, rest);
        data = nextData - rest;
        filled = rest + nextFill.filled;
        at %= 8;
        fill = nextFill;
    }
    source().giveBack({data + at / 8, filled - static_cast<size_t>(at / 8)}, ahead, fill.failed);
    refetchAt(at % 8);
}

// Streaming on several threads, as far as plain codes go: while this call's
// input holds enough for chunks and no output waits, what the block holds
// and the next window of the caller's input are decoded in chunks. Where
// that stops, the bytes not decoded go back: those of the caller's input by
// moving its position back, those of the block by leaving the block as it
// is; so the input taken stays exact, as on one thread.
void quorle_decoder::decodeCallInParallel(quorle_in_buffer& in, bool last) {
    while (usesThreads() && !sink.hasPending) {
        const size_t available = in.size - in.pos;
        const std::optional<ChunkLayout> layout = chunkLayout(available);
        const uint64_t cursor = input.bitCursor();
        const auto from = static_cast<size_t>(cursor / 8);
        const size_t held = input.blockEnd() - from;
        const size_t taken = std::min(available, windowBytes());
        if (!layout || taken == 0 || !makeWindows(held + taken, 1)) {
            return;
        }
        uint8_t* const data = windows[0].data();
        std::memcpy(data, input.blockData() + from, held);
        std::memcpy(data + held, static_cast<const uint8_t*>(in.src) + in.pos, taken);
        const size_t filled = held + taken;
        const uint64_t at =
            decodeInChunks(table, data, filled, cursor % 8, threads, *layout, output, chunkSlots);
        const auto used = static_cast<size_t>(at / 8);
        if (used < held) {
            input.seekBits(from * 8 + at);  // still within the block's own bytes
            return;
        }
        // The block's bytes are all used: it starts again on the caller's
        // input at the byte the chunks stopped in, whatever output waits.
        in.pos += used - held;
        source().taken += used - held;
        source().attach(&in, last, nullptr);
        refetchAt(at % 8);
        source().attach(&in, last, &sink.hasPending);
        if (used + LOAD_BYTES <= filled) {
            return;  // stopped at a code the chunks do not take
        }
    }
}

// The input read ahead at a time.
size_t quorle_decoder::windowBytes() const {
#ifdef QUORLE_TEST_HOOKS
    if (testChunkLayout() != nullptr && testChunkLayout()->windowBytes > 0) {
        return testChunkLayout()->windowBytes;
    }
#endif
    return WINDOW_BYTES;
}

bool quorle_decoder::makeWindows(size_t capacity, size_t count) {
    for (size_t k = 0; k < count; ++k) {
        if (windows[k].size() < capacity) {
            try {
                windows[k] = HugePageBuffer();
                windows[k] = HugePageBuffer(capacity);
            } catch (const std::bad_alloc&) {
                return false;  // decoded on the calling thread alone
            }
        }
    }
    return true;
}

// Header, tables and body in one go, with the source and the sink attached: the
// program's decoding. Empty input decodes to nothing, as in the program.
quorle_status quorle_decoder::decodeAll(std::optional<uint64_t> size, quorle_result* result) {
    quorle_status status = QUORLE_OK;
    try {
        input.fetch();
        if (!input.isEmpty()) {
            readHeader(input, header);
            prepareBody(size ? std::optional(*size - consumed()) : std::nullopt);
            decodeBodyInParallel();
            decodeBody();
        }
        output.flush();
    } catch (const DecodeError& failure) {
        error = failure.code;
        status = QUORLE_ERROR;
    } catch (const ReadError&) {
        status = QUORLE_READ_ERROR;
    } catch (const WriteError&) {
        output.discard();
        status = QUORLE_WRITE_ERROR;
    } catch (const OutputFull&) {
        output.discard();
        status = QUORLE_NEED_OUTPUT;
    } catch (const std::bad_alloc&) {
        output.discard();
        status = QUORLE_OUT_OF_MEMORY;
    }
    if (status == QUORLE_ERROR || status == QUORLE_READ_ERROR) {
        // Every byte decoded before the failure is delivered first.
        try {
            output.flush();
        } catch (const WriteError&) {
            output.discard();
            status = QUORLE_WRITE_ERROR;
        } catch (const OutputFull&) {
            output.discard();
            status = QUORLE_NEED_OUTPUT;
        }
    }
    phase = status == QUORLE_OK ? Phase::DONE : Phase::FAILED;
    if (result != nullptr) {
        result->consumed = static_cast<size_t>(consumed());
        result->error = error;
    }
    return status;
}

quorle_status quorle_decoder::run(quorle_out_buffer* out, quorle_in_buffer* in, bool last) {
    sink.attach(out, false);
    sink.drain();
    for (;;) {
        if (sink.hasPending) {
            return QUORLE_NEED_OUTPUT;
        }
        switch (phase) {
            case Phase::DONE:
                return QUORLE_OK;
            case Phase::FAILED:
                return QUORLE_ERROR;
            case Phase::OUT_OF_MEMORY:
                return QUORLE_OUT_OF_MEMORY;
            case Phase::HEADER: {
                const quorle_status status = runHeader(in, last);
                if (status != QUORLE_OK) {
                    return status;
                }
                break;
            }
            case Phase::BODY: {
                if (runBody(in, last) == QUORLE_NEED_INPUT) {
                    return QUORLE_NEED_INPUT;
                }
                break;
            }
        }
    }
}

// Stages the header's bytes; once they are all there, reads it and builds the
// tables. QUORLE_OK when the phase has moved on.
quorle_status quorle_decoder::runHeader(quorle_in_buffer* in, bool last) {
    size_t wanted = headerBytesToStage(staged.data(), staged.size());
    while (staged.size() < wanted && in->pos < in->size) {
        const size_t count = std::min(wanted - staged.size(), in->size - in->pos);
        const auto* from = static_cast<const uint8_t*>(in->src) + in->pos;
        staged.insert(staged.end(), from, from + count);
        in->pos += count;
        wanted = headerBytesToStage(staged.data(), staged.size());
    }
    if (staged.size() < wanted) {
        if (!last) {
            return QUORLE_NEED_INPUT;
        }
        if (staged.empty()) {
            phase = Phase::DONE;  // an empty input decodes to nothing
            return QUORLE_OK;
        }
        fail(INPUT_EXHAUSTED);
        return QUORLE_OK;
    }
    quorle_in_buffer headerInput{staged.data(), staged.size(), 0};
    source().attach(&headerInput, true, nullptr);
    try {
        input.restart();
        readHeader(input, header);
        prepareBody();
        phase = Phase::BODY;
    } catch (const DecodeError& failure) {
        fail(failure.code);
    } catch (const std::bad_alloc&) {
        phase = Phase::OUT_OF_MEMORY;
    }
    staged.clear();
    input.restart();
    source().taken = 0;
    return QUORLE_OK;
}

// Decodes the body from `in` as far as it goes. QUORLE_OK when the phase has
// moved on or output is pending, QUORLE_NEED_INPUT when all input is taken.
quorle_status quorle_decoder::runBody(quorle_in_buffer* in, bool last) {
    source().attach(in, last, &sink.hasPending);
    if (in->pos == in->size && !last) {
        return QUORLE_NEED_INPUT;  // the block holds one unfinished code at most
    }
    const uint64_t takenBefore = source().taken;
    try {
        decodeCallInParallel(*in, last);
        decodeBody();
        phase = Phase::DONE;
    } catch (const InputSuspended&) {
        // Taken up again from the unfinished code's first byte.
    } catch (const DecodeError& failure) {
        fail(failure.code);
    } catch (const std::bad_alloc&) {
        phase = Phase::OUT_OF_MEMORY;
    }
    output.flush();
    if (phase != Phase::BODY) {
        // Bytes read past the last bit used were all taken by this call.
        const size_t unread =
            std::min(unreadBytes(), static_cast<size_t>(source().taken - takenBefore));
        in->pos -= unread;
        source().taken -= unread;
        input.restart();
        return QUORLE_OK;
    }
    return sink.hasPending ? QUORLE_OK : QUORLE_NEED_INPUT;
}

// ---- the C functions --------------------------------------------------------

namespace {

bool validIn(const quorle_in_buffer* in) {
    return in != nullptr && in->pos <= in->size && (in->src != nullptr || in->size == 0);
}
bool validOut(const quorle_out_buffer* out) {
    return out != nullptr && out->pos <= out->size && (out->dst != nullptr || out->size == 0);
}

quorle_status invalid(quorle_result* result) {
    if (result != nullptr) {
        *result = {0, 0, QUORLE_ERROR_NONE};
    }
    return QUORLE_INVALID_ARGUMENT;
}

}  // namespace

extern "C" {

// Every code takes at least the shortest code length in bits, and gives at
// most one symbol: the body's bits over that length, in symbols, and the
// trailing byte.
size_t quorle_decode_bound(const void* src, size_t size) {
    if (src == nullptr || size == 0) {
        return 0;
    }
    const auto* bytes = static_cast<const uint8_t*>(src);
    // With every byte there is to stage, the answer is final.
    const size_t headerEnd = headerBytesToStage(bytes, size);
    if (headerEnd > size) {
        return 0;
    }
    const uint8_t flags = bytes[0];
    const size_t lengthBytes = (flags & LONG_LENGTHS) ? 2 : 1;
    const size_t symbolBytes = (flags & WIDE_SYMBOLS) ? 2 : 1;
    auto lengthAt = [&](size_t at) {
        return lengthBytes == 2 ? (uint32_t{bytes[at]} << 8) | bytes[at + 1] : uint32_t{bytes[at]};
    };
    // The end length is the field before the entries; the entries end the header.
    const size_t entryBytes = symbolBytes + lengthBytes;
    const size_t countAt = (flags & TRAILING_BYTE) ? 2 : 1;
    const size_t entriesAt = countAt + ((flags & LONG_COUNT) ? 2 : 1) + 4 + lengthBytes;
    if (entriesAt >= headerEnd) {
        return 0;  // rejected before the entries: nothing is decoded
    }
    uint32_t shortest = lengthAt(entriesAt - lengthBytes);
    for (size_t at = entriesAt; at + entryBytes <= headerEnd; at += entryBytes) {
        shortest = std::min(shortest, lengthAt(at + symbolBytes));
    }
    shortest = std::max(shortest, 1u);
    const uint64_t bodyBytes = size - headerEnd;
    // floor(bodyBytes * 8 / shortest), in parts that cannot overflow.
    const uint64_t symbols = bodyBytes / shortest * 8 + bodyBytes % shortest * 8 / shortest;
    uint64_t bound = 0;
    if (__builtin_mul_overflow(symbols, uint64_t{symbolBytes}, &bound) ||
        __builtin_add_overflow(bound, uint64_t{1}, &bound) || bound > SIZE_MAX) {
        return SIZE_MAX;
    }
    return static_cast<size_t>(bound);
}

quorle_decoder* quorle_decoder_create(void) {
    try {
        auto* decoder = new quorle_decoder;
        decoder->reset();
        return decoder;
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

void quorle_decoder_reset(quorle_decoder* decoder) {
    if (decoder != nullptr) {
        decoder->reset();
    }
}

void quorle_decoder_free(quorle_decoder* decoder) {
    delete decoder;
}

quorle_status quorle_decoder_decode(quorle_decoder* decoder, void* dst, size_t capacity,
                                    const void* src, size_t size, quorle_result* result) {
    quorle_in_buffer in{src, size, 0};
    quorle_out_buffer out{dst, capacity, 0};
    if (decoder == nullptr || !validIn(&in) || !validOut(&out)) {
        return invalid(result);
    }
    decoder->reset();
    decoder->source().attach(&in, true, nullptr);
    decoder->sink.attach(&out, true);
    const quorle_status status = decoder->decodeAll(size, result);
    if (result != nullptr) {
        result->written = out.pos;
    }
    decoder->source().detach();
    decoder->sink.detach();
    return status;
}

quorle_status quorle_decode(void* dst, size_t capacity, const void* src, size_t size,
                            quorle_result* result) {
    quorle_decoder* decoder = quorle_decoder_create();
    if (decoder == nullptr) {
        if (result != nullptr) {
            *result = {0, 0, QUORLE_ERROR_NONE};
        }
        return QUORLE_OUT_OF_MEMORY;
    }
    const quorle_status status = quorle_decoder_decode(decoder, dst, capacity, src, size, result);
    quorle_decoder_free(decoder);
    return status;
}

quorle_status quorle_decoder_decode_callbacks(quorle_decoder* decoder, quorle_read_fn read,
                                              void* read_context, quorle_write_fn write,
                                              void* write_context, quorle_result* result) {
    if (decoder == nullptr || read == nullptr || write == nullptr) {
        return invalid(result);
    }
    decoder->reset();
    decoder->source().attach(read, read_context);
    decoder->sink.attach(write, write_context);
    const quorle_status status = decoder->decodeAll(std::nullopt, result);
    if (result != nullptr) {
        result->written = static_cast<size_t>(decoder->sink.written);
    }
    decoder->source().detach();
    decoder->sink.detach();
    return status;
}

quorle_status quorle_decoder_run(quorle_decoder* decoder, quorle_out_buffer* out,
                                 quorle_in_buffer* in, int last_input) {
    if (decoder == nullptr || !validIn(in) || !validOut(out)) {
        return QUORLE_INVALID_ARGUMENT;
    }
    const quorle_status status = decoder->run(out, in, last_input != 0);
    decoder->source().detach();
    decoder->sink.detach();
    return status;
}

int quorle_decoder_set_threads(quorle_decoder* decoder, unsigned threads) {
    if (decoder == nullptr || threads == 0) {
        return -1;
    }
    decoder->threads = std::min(threads, quorle_decoder::MAX_THREADS);
    return 0;
}

int quorle_decoder_error(const quorle_decoder* decoder) {
    return decoder != nullptr ? decoder->error : QUORLE_ERROR_NONE;
}

}  // extern "C"

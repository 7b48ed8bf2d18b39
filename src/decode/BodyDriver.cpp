#include "decode/BodyDriver.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <span>

#include "decode/DecodeLanes.h"
#include "decode/FileDecoder.h"
#include "decode/WindowRing.h"
#include "format/HeaderGeometry.h"
#include "tree/BuildTree.h"

namespace quorle::detail {

namespace {

// Smaller bodies are decoded on the calling thread alone: measured on text,
// four threads lose below about 300 KiB of body and gain from about 400 KiB
// on.
constexpr uint64_t PARALLEL_BODY_BYTES = 384 * 1024;
// The least input a chunk is cut to: the true path's join and the hand-over
// cost the same for any chunk.
constexpr uint64_t MIN_CHUNK_BYTES = 64 * 1024;
// Input read at a time from a read function, a window of the ring of three
// (WindowRing.h). Overlapping windows leave no workers idle at their ends,
// so a window need not hold many chunks, and the calling thread faults in
// every page of the three fresh: with windows of 4 MiB it spent about 21 ms
// of a run (eight threads, 100 MiB of text to /dev/null, sampled) zeroing
// them, 15 ms with 2 MiB, and peak memory fell from 24 to 14 MiB. The
// chunks of eight threads are then 64 KiB, the least they are cut to.
constexpr size_t WINDOW_BYTES = 2 * 1024 * 1024;

// The most output a chunk can give, which sizes the chunks of a code that
// gives many bytes a bit (skewed 16-bit symbols: up to 2): a slot's memory
// is what its chunk decodes to, and the run holds two slots a thread. With
// chunks of 1 MiB at most and 2 MiB of output, quorle on eight threads
// peaked at 50 MiB on random bytes mapped (the chunks' input counts too),
// 30 MiB so, in the same time.
constexpr size_t MOST_CHUNK_OUTPUT = 1024 * 1024;

// The buffer for the true path's output between chunks: a chunk's pieces,
// tens of KiB or more, pass it by.
constexpr size_t CHUNK_OUTPUT_BYTES = 16 * 1024;

static_assert(WindowRing::COUNT <= CallerSource::MAX_GIVEN_BACK,
              "every window read ahead can be given back");

std::unique_ptr<ByteSource> madeSource(CallerSource*& made) {
    auto source = std::make_unique<CallerSource>();
    made = source.get();
    return source;
}

}  // namespace

BodyDriver::BodyDriver() : input(madeSource(sourceOf)), out(sinkTo) {}

BodyDriver::~BodyDriver() {
    out.discard();
    if (chunkOut) {
        chunkOut->discard();
    }
    sinkTo.detach();
}

void BodyDriver::restart() {
    runDoneBit.reset();
    staged.clear();
    out.discard();
    sinkTo.clearPending();
    source().taken = 0;
    input.restart();
}

void BodyDriver::decodeFile(std::optional<uint64_t> inputBytes) {
    input.fetch();
    if (!input.isEmpty()) {
        readHeader(input, header);
        prepareBody(inputBytes ? std::optional(*inputBytes - consumed()) : std::nullopt);
        decodeInParallel();
        decodeBody();
    }
    out.flush();
}

bool BodyDriver::stageHeader(InputSpan& in) {
    size_t wanted = headerBytesToStage(staged.data(), staged.size());
    while (staged.size() < wanted && in.pos < in.size) {
        const size_t count = std::min(wanted - staged.size(), in.size - in.pos);
        staged.insert(staged.end(), in.data + in.pos, in.data + in.pos + count);
        in.pos += count;
        wanted = headerBytesToStage(staged.data(), staged.size());
    }
    return staged.size() >= wanted;
}

void BodyDriver::startPushedBody() {
    InputSpan headerInput{staged.data(), staged.size(), 0};
    source().attach(&headerInput, true, nullptr);
    try {
        input.restart();
        readHeader(input, header);
        prepareBody(std::nullopt);
    } catch (...) {
        endStaging();
        throw;
    }
    endStaging();
}

void BodyDriver::endStaging() {
    staged.clear();
    input.restart();
    source().detach();
    source().taken = 0;
}

PushedStop BodyDriver::decodePushed(InputSpan& in, bool last) {
    source().attach(&in, last, &sinkTo.hasPending);
    if (in.pos == in.size && !last) {
        return PushedStop::SUSPENDED;  // the block holds one unfinished code at most
    }
    const uint64_t takenBefore = source().taken;
    try {
        decodeCallInParallel(in, last);
        decodeBody();
    } catch (const InputSuspended&) {
        // Taken up again from the unfinished code's first byte.
        out.flush();
        return PushedStop::SUSPENDED;
    } catch (...) {
        out.flush();
        giveBackUnread(in, takenBefore);
        throw;
    }
    out.flush();
    giveBackUnread(in, takenBefore);
    return PushedStop::ENDED;
}

// Bytes read past the last bit used were all taken by this call.
void BodyDriver::giveBackUnread(InputSpan& in, uint64_t takenBefore) {
    const size_t unread =
        std::min(unreadBytes(), static_cast<size_t>(source().taken - takenBefore));
    in.pos -= unread;
    source().taken -= unread;
    input.restart();
}

// The tables for the header just read, built straight from its leaves into
// the storage of the last ones. A body known to be short gets the narrowest
// first level and one code an entry: building a larger or packed table costs
// more than its lookups would save. The tables are only a faster way to the
// same bytes: when they cannot be had, the tree walk decodes, with no memory
// beyond the tree's.
void BodyDriver::prepareBody(std::optional<uint64_t> bodyBytes) {
    const bool wide = header.flags & WIDE_SYMBOLS;
    walkTree.reset();
    try {
        if (bodyBytes && DecodeTable::isShortBody(*bodyBytes)) {
            table.build(header.leaves, wide, DecodeTable::SHORT_BODY_ROOT_BITS, false);
        } else {
            table.build(header.leaves, wide, DecodeTable::defaultRootBits(wide, header.leaves));
        }
    } catch (const std::bad_alloc&) {
        int32_t index = 0;
        walkTree = buildTree(index, header.leaves, 0);
        walkWithoutTables = true;
        return;
    }
    walkWithoutTables = false;
}

void BodyDriver::decodeBody() {
    quorle::detail::decodeBody(input, header, walkWithoutTables ? nullptr : &table, walkTree.get(),
                               out, LaneLayout{});
}

// The body on several threads, as far as they take it, the input put where
// they stopped: a whole buffer, or a read function's input.
void BodyDriver::decodeInParallel() {
    if (!usesThreads()) {
        return;
    }
    if (InputSpan* whole = source().wholeBuffer()) {
        decodeBufferInParallel(*whole);
    } else if (source().readsReader()) {
        decodeWindowsInParallel();
    }
}

// Runs `decode` with the output of the threads going through a small buffer
// of its own: it gathers the true path's few codes between the chunks, and
// every piece of a chunk's output larger than its room goes to the sink as
// it is, with no copy. The bytes before go first, those gathered after.
template <class Decode>
auto BodyDriver::onChunkOutput(Decode decode) {
    out.flush();
    if (!chunkOut) {
        chunkOut.emplace(sinkTo, CHUNK_OUTPUT_BYTES);
    }
    try {
        auto stop = decode(*chunkOut);
        chunkOut->flush();
        out.flush();  // writing in place, it goes on after the chunks' bytes
        return stop;
    } catch (...) {
        chunkOut->discard();  // what the sink could not take
        throw;
    }
}

// Starts the block again on what the source gives next, `bit` bits into its
// first byte: where decoding on threads stopped.
void BodyDriver::refetchAt(uint64_t bit) {
    input.restart();
    input.fetch();
    input.seekBits(bit);
}

// The layout of chunks for `bodyBytes` of body on the decoder's threads;
// nothing when so short a body is better decoded on the calling thread.
std::optional<ChunkLayout> BodyDriver::chunkLayout(uint64_t bodyBytes) const {
    if (fixedLayout) {
        return fixedLayout;
    }
    if (bodyBytes < PARALLEL_BODY_BYTES) {
        return std::nullopt;
    }
    // Chunks of 64 to 512 KiB, a few for every thread, none of them
    // decoding to more than MOST_CHUNK_OUTPUT.
    const auto mostBits = static_cast<uint64_t>(MOST_CHUNK_OUTPUT / maxBytesPerBit(table));
    const uint64_t most = std::clamp<uint64_t>(mostBits / 8, MIN_CHUNK_BYTES, 512 * 1024);
    ChunkLayout layout;
    layout.chunkBits = std::clamp<uint64_t>(bodyBytes / (4 * threads), MIN_CHUNK_BYTES, most) * 8;
    return layout;
}

// The input read ahead at a time.
size_t BodyDriver::windowBytes() const {
    return fixedLayout && fixedLayout->windowBytes > 0 ? fixedLayout->windowBytes : WINDOW_BYTES;
}

bool BodyDriver::makePushWindow(size_t capacity) {
    if (pushWindow.size() < capacity) {
        try {
            pushWindow = HugePageBuffer();
            pushWindow = HugePageBuffer(capacity);
        } catch (const std::bad_alloc&) {
            return false;  // decoded on the calling thread alone
        }
    }
    return true;
}

// A whole buffer on several threads, as far as plain codes go; decodeBody()
// then finishes from where that stopped, with the input put there.
void BodyDriver::decodeBufferInParallel(InputSpan& whole) {
    // Into the caller's memory, a byte map on the calling thread alone writes
    // in place as fast as the threads' chunks could be copied there: random
    // bytes took 1.2 to 1.9 times as long on 2 to 8 threads (threads_benchmark).
    // Handed to a write function, the chunks are not copied, and pay.
    if (byteMapOnCallerAlone() && !sinkTo.room().empty()) {
        return;
    }
    const uint64_t bodyBit = (source().taken - input.blockEnd()) * 8 + input.bitCursor();
    const std::optional<ChunkLayout> layout = chunkLayout(whole.size - bodyBit / 8);
    if (!layout) {
        return;
    }
    runDoneBit = bodyBit;
    const ChunksStop stop = onChunkOutput([&](OutputBuffer& output) {
        return decodeInChunks(table, whole.data, whole.size, bodyBit, threads, *layout, output,
                              chunkSlots, workers, &*runDoneBit);
    });
    runDoneBit.reset();
    source().seekWhole(static_cast<size_t>(stop.bit / 8));
    refetchAt(stop.bit % 8);
}

// A body read through a function, on several threads, window after window
// as far as plain codes go, the next windows read while the threads decode
// this one (WindowRing.h). The bytes read and not decoded go back to the
// source, for decodeBody() to finish from there.
void BodyDriver::decodeWindowsInParallel() {
    // A byte map decodes a window's chunk in about the time it takes to hand
    // one over: a stream of random bytes on eight threads took 3.4 to 6 times
    // as long as on the calling thread alone (threads_benchmark).
    if (byteMapOnCallerAlone()) {
        return;
    }
    // The first window starts with what the block holds of the body.
    const auto from = static_cast<size_t>(input.bitCursor() / 8);
    const std::span<const uint8_t> held(input.blockData() + from, input.blockEnd() - from);
    const uint32_t divisor = chunkDivisor(table, fixedLayout.value_or(ChunkLayout{}));
    if (!ring.begin(source(), held, input.bitCursor() % 8, windowBytes(), divisor)) {
        return;
    }
    const ChunkWindow& first = ring.first();
    std::optional<ChunkLayout> layout = chunkLayout(first.end);
    StreamStop stop{0, first.first};
    if (layout) {
        // Slots for a window's chunks at most, each thread's one and the next
        // at least: twice the threads' slots, filled ahead across windows,
        // took 79 MiB on 64 threads (128 MiB of skewed 16-bit symbols),
        // against 51 MiB so.
        const size_t windowChunks = std::max<uint64_t>(1, first.end * 8 / layout->chunkBits);
        if (layout->slotCount == 0) {
            layout->slotCount =
                std::min(2 * size_t{threads} + 2, std::max(windowChunks, size_t{threads} + 1));
        }
        stop = onChunkOutput([&](OutputBuffer& output) {
            return decodeStreamInChunks(table, ring, threads, *layout, output, chunkSlots, workers);
        });
    }
    std::array<std::span<const uint8_t>, WindowRing::COUNT> unread;
    const size_t count = ring.unread(stop.window, stop.bit, unread);
    source().giveBack({unread.data(), count}, ring.failed());
    refetchAt(stop.bit % 8);
}

// Pushed input on several threads, as far as plain codes go: while this
// call's input holds enough for chunks and no output waits, what the block
// holds and the next window of the caller's input are decoded in chunks.
// Where that stops, the bytes not decoded go back: those of the caller's
// input by moving its position back, those of the block by leaving the block
// as it is; so the input taken stays exact, as on one thread.
void BodyDriver::decodeCallInParallel(InputSpan& in, bool last) {
    while (usesThreads() && !sinkTo.hasPending) {
        const size_t available = in.size - in.pos;
        const std::optional<ChunkLayout> layout = chunkLayout(available);
        const uint64_t cursor = input.bitCursor();
        const auto from = static_cast<size_t>(cursor / 8);
        const size_t held = input.blockEnd() - from;
        const size_t taken = std::min(available, windowBytes());
        if (!layout || taken == 0 || !makePushWindow(held + taken)) {
            return;
        }
        uint8_t* const data = pushWindow.data();
        std::memcpy(data, input.blockData() + from, held);
        std::memcpy(data + held, in.data + in.pos, taken);
        const size_t filled = held + taken;
        const ChunksStop stop = onChunkOutput([&](OutputBuffer& output) {
            return decodeInChunks(table, data, filled, cursor % 8, threads, *layout, output,
                                  chunkSlots, workers);
        });
        const auto used = static_cast<size_t>(stop.bit / 8);
        if (used < held) {
            input.seekBits(from * 8 + stop.bit);  // still within the block's own bytes
            return;
        }
        // The block's bytes are all used: it starts again on the caller's
        // input at the byte the chunks stopped in, whatever output waits.
        in.pos += used - held;
        source().taken += used - held;
        source().attach(&in, last, nullptr);
        refetchAt(stop.bit % 8);
        source().attach(&in, last, &sinkTo.hasPending);
        if (!stop.nearEnd) {
            return;  // stopped at a code the chunks do not take
        }
    }
}

}  // namespace quorle::detail
